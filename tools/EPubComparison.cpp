// Comparison of two books entry by entry, in bounded memory.
#include "tools/EPubComparison.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <unordered_map>

#include "platform/Decimal.h"
#include "platform/Interruption.h"
#include "platform/PathParts.h"
#include "platform/Strings.h"
#include "tools/CCompareException.h"
#include "tools/CEPubCompareException.h"
#include "tools/CEPubCompareFailure.h"
#include "tools/CZipException.h"
#include "tools/CZipReader.h"
#include "tools/PackageDocument.h"

namespace epub {

namespace {

// Ordinary entries are compared in pieces of this size from each book.
constexpr std::size_t kComparePiece = 256 << 10;

// The file name of an entry inside a folder; an entry at the top of the archive has none here,
// so that only a package document where a book keeps it is compared as XML.
std::string fileNameOf(std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    return name.find('/') == std::string::npos ? std::string() : platform::fileNameOf(name);
}

const CComparator& comparatorFor(const std::string& name, const CComparatorSet& comparators) {
    const std::string fileName = fileNameOf(name);
    // The navigation document of an EPUB 3 book is compared as its NCX is.
    if (fileName == "toc.ncx" || fileName == "nav.xhtml") return comparators.tocNcx;
    if (fileName == "content.opf") return comparators.contentOpf;
    return comparators.binary;
}

// The two books of one comparison, for messages about an entry.
struct Books {
    const CZipReader& first;
    const CZipReader& second;
};

[[noreturn]] void raiseUnreadable(const std::string& name, const CZipReader& book) {
    const std::string message =
        "Can't read entries from zip: " + name + " in " + platform::toUtf8(book.SourcePath());
    throw CEPubCompareException(message.c_str());
}

[[noreturn]] void raiseDifferent(const std::string& name, const std::string& reason) {
    const std::string message = "Files " + name + " not equal: " + reason;
    throw CEPubCompareException(message.c_str());
}

// Fills `buffer` from the entry up to `capacity` bytes or its end; raises when it is unreadable.
std::size_t fill(CZipEntryStream& entry, unsigned char* buffer, std::size_t capacity,
                 const std::string& name, const CZipReader& book) {
    std::size_t filled = 0;
    while (filled < capacity) {
        std::size_t got = 0;
        if (!entry.Read(buffer + filled, capacity - filled, got)) raiseUnreadable(name, book);
        if (got == 0) break;
        filled += got;
    }
    return filled;
}

// Byte-for-byte comparison in pieces; the reasons are those of CBinaryComparator. True when equal.
bool streamsEqual(const std::string& name, int i, int j, const Books& books, std::string& reason) {
    const auto first = books.first.OpenEntry(i);
    const auto second = books.second.OpenEntry(j);
    if (!first->valid()) raiseUnreadable(name, books.first);
    if (!second->valid()) raiseUnreadable(name, books.second);
    if (first->size() != second->size()) {
        reason = "Files have different lengths";
        return false;
    }
    std::vector<unsigned char> one(kComparePiece);
    std::vector<unsigned char> two(kComparePiece);
    std::uint64_t offset = 0;
    for (;;) {
        const std::size_t a = fill(*first, one.data(), one.size(), name, books.first);
        const std::size_t b = fill(*second, two.data(), two.size(), name, books.second);
        const std::size_t common = std::min(a, b);
        if (std::memcmp(one.data(), two.data(), common) != 0) {
            const auto at = std::mismatch(one.begin(), one.begin() + common, two.begin());
            reason = "Difference in byte " + platform::decimal(offset + static_cast<std::uint64_t>(at.first - one.begin()));
            return false;
        }
        if (a != b) {
            // The declared sizes are equal, so the shorter one is damaged.
            raiseUnreadable(name, a < b ? books.first : books.second);
        }
        if (a == 0) return true;
        offset += a;
    }
}

// A package document: whole and as XML when both fit the limit, else by its bytes alone.
void comparePackageDocuments(const std::string& name, int i, int j, const Books& books,
                             const CComparatorSet& comparators) {
    std::vector<unsigned char> first;
    std::vector<unsigned char> second;
    const DocumentRead one = ReadPackageDocument(books.first, i, first);
    const DocumentRead two = ReadPackageDocument(books.second, j, second);
    if (one == DocumentRead::Unreadable) raiseUnreadable(name, books.first);
    if (two == DocumentRead::Unreadable) raiseUnreadable(name, books.second);
    if (one == DocumentRead::Read && two == DocumentRead::Read) {
        try {
            CompareEntry(name, first, second, comparators);
        } catch (const CEPubCompareException& e) {
            raiseDifferent(name, e.what());
        }
        return;
    }
    first.clear();
    first.shrink_to_fit();
    second.clear();
    second.shrink_to_fit();
    std::string reason;
    if (streamsEqual(name, i, j, books, reason)) return;
    const CZipReader& large = one == DocumentRead::TooLarge ? books.first : books.second;
    throw CEPubCompareFailure("Can't compare " + name + " as XML: larger than " +
                              platform::decimal(kPackageDocumentLimit >> 20) + " MB in " +
                              platform::toUtf8(large.SourcePath()) + ", and the bytes differ");
}

}  // namespace

void CompareEntry(const std::string& name, const std::vector<unsigned char>& first,
                  const std::vector<unsigned char>& second, const CComparatorSet& comparators) {
    if (first.empty() && second.empty()) return;
    try {
        comparatorFor(name, comparators).Compare(first, second);
    } catch (const CCompareException& e) {
        throw CEPubCompareException(e.what());
    }
}

void CompareEPubFiles(const std::string& file1, const std::string& file2,
                      const CComparatorSet& comparators) {
    const std::u16string path1 = platform::fromUtf8(file1);
    const std::u16string path2 = platform::fromUtf8(file2);
    // Both copies are made before either is opened; the readers clean up on every way out.
    CZipReader book1(path1, CZipReader::CopyOnly{});
    CZipReader book2(path2, CZipReader::CopyOnly{});
    book1.Open();
    book2.Open();
    const Books books{book1, book2};

    if (book1.EntryCount() != book2.EntryCount())
        throw CEPubCompareException("Files has different numbers of entries in zip");
    // An archive may hold one name several times. Each entry of book 1 takes the next unused entry
    // of that name in book 2, so that the pairs are one to one: looking the name up would pair
    // every copy with the first one and let a book with a doubled entry equal a book without it.
    std::unordered_map<std::string, std::deque<int>> unmatched;
    for (int j = 0; j < book2.EntryCount(); ++j) unmatched[book2.EntryName(j)].push_back(j);
    for (int i = 0; i < book1.EntryCount(); ++i) {
        if (platform::interrupted()) throw CZipException("Interrupted");
        const std::string name = book1.EntryName(i);
        const auto candidates = unmatched.find(name);
        if (candidates == unmatched.end() || candidates->second.empty())
            throw CEPubCompareException("Files has different set of filenames in zip");
        const int j = candidates->second.front();
        candidates->second.pop_front();
        if (&comparatorFor(name, comparators) != &comparators.binary) {
            comparePackageDocuments(name, i, j, books, comparators);
            continue;
        }
        std::string reason;
        if (!streamsEqual(name, i, j, books, reason)) raiseDifferent(name, reason);
    }
    book2.CloseArchive();
    book1.CloseArchive();
}

ComparisonResult CompareEPubBooks(const std::string& file1, const std::string& file2) {
    try {
        const CComparatorSet comparators;
        CompareEPubFiles(file1, file2, comparators);
        return {ComparisonOutcome::Equal, {}};
    } catch (const CEPubCompareException& e) {
        return {ComparisonOutcome::Different, e.what()};
    } catch (const CEPubCompareFailure& e) {
        return {ComparisonOutcome::Failed, e.what()};
    } catch (const CZipException& e) {
        return {ComparisonOutcome::Failed, e.what()};
    }
}

}  // namespace epub
