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

// An entry that cannot be read is a difference.
ComparisonResult unreadable(const std::string& name, const CZipReader& book) {
    return ComparisonResult::different("Can't read entries from zip: " + name + " in " +
                                       platform::toUtf8(book.SourcePath()));
}

ComparisonResult different(const std::string& name, const std::string& reason) {
    return ComparisonResult::different("Files " + name + " not equal: " + reason);
}

// Fills `buffer` from the entry up to `capacity` bytes or its end; false when it is unreadable.
bool fill(CZipEntryStream& entry, unsigned char* buffer, std::size_t capacity, std::size_t& filled) {
    filled = 0;
    while (filled < capacity) {
        std::size_t got = 0;
        if (!entry.Read(buffer + filled, capacity - filled, got)) return false;
        if (got == 0) break;
        filled += got;
    }
    return true;
}

// How the bytes of two entries compared; `reason` says why they differ, in the words of
// CBinaryComparator, or which book could not be read.
struct BytesCompared {
    enum class Outcome { Equal, Different, Unreadable } outcome;
    std::string reason;
};

BytesCompared unreadableIn(const std::string& name, const CZipReader& book) {
    return {BytesCompared::Outcome::Unreadable, unreadable(name, book).message};
}

// Byte-for-byte comparison in pieces.
BytesCompared compareStreams(const std::string& name, int i, int j, const Books& books) {
    const auto first = books.first.OpenEntry(i);
    const auto second = books.second.OpenEntry(j);
    if (!first->valid()) return unreadableIn(name, books.first);
    if (!second->valid()) return unreadableIn(name, books.second);
    if (first->size() != second->size()) return {BytesCompared::Outcome::Different, "Files have different lengths"};
    std::vector<unsigned char> one(kComparePiece);
    std::vector<unsigned char> two(kComparePiece);
    std::uint64_t offset = 0;
    for (;;) {
        std::size_t a = 0;
        std::size_t b = 0;
        if (!fill(*first, one.data(), one.size(), a)) return unreadableIn(name, books.first);
        if (!fill(*second, two.data(), two.size(), b)) return unreadableIn(name, books.second);
        const std::size_t common = std::min(a, b);
        if (std::memcmp(one.data(), two.data(), common) != 0) {
            const auto at = std::mismatch(one.begin(), one.begin() + common, two.begin());
            return {BytesCompared::Outcome::Different,
                    "Difference in byte " + platform::decimal(offset + static_cast<std::uint64_t>(at.first - one.begin()))};
        }
        // The declared sizes are equal, so the shorter one is damaged.
        if (a != b) return unreadableIn(name, a < b ? books.first : books.second);
        if (a == 0) return {BytesCompared::Outcome::Equal, {}};
        offset += a;
    }
}

ComparisonResult resultOf(const std::string& name, const BytesCompared& bytes) {
    switch (bytes.outcome) {
    case BytesCompared::Outcome::Equal:
        return ComparisonResult::equal();
    case BytesCompared::Outcome::Different:
        return different(name, bytes.reason);
    case BytesCompared::Outcome::Unreadable:
        break;
    }
    return ComparisonResult::different(bytes.reason);
}

ComparisonResult compareOrdinary(const std::string& name, int i, int j, const Books& books) {
    return resultOf(name, compareStreams(name, i, j, books));
}

// A package document: whole and as XML when both fit the limit, else by its bytes alone.
ComparisonResult comparePackageDocuments(const std::string& name, int i, int j, const Books& books,
                                         const CComparatorSet& comparators) {
    std::vector<unsigned char> first;
    std::vector<unsigned char> second;
    const DocumentRead one = ReadPackageDocument(books.first, i, first);
    const DocumentRead two = ReadPackageDocument(books.second, j, second);
    if (one == DocumentRead::Unreadable) return unreadable(name, books.first);
    if (two == DocumentRead::Unreadable) return unreadable(name, books.second);
    if (one == DocumentRead::Read && two == DocumentRead::Read) {
        const ComparisonResult result = CompareEntry(name, first, second, comparators);
        return result.isEqual() ? result : different(name, result.message);
    }
    first.clear();
    first.shrink_to_fit();
    second.clear();
    second.shrink_to_fit();
    const BytesCompared bytes = compareStreams(name, i, j, books);
    if (bytes.outcome != BytesCompared::Outcome::Different) return resultOf(name, bytes);
    const CZipReader& large = one == DocumentRead::TooLarge ? books.first : books.second;
    return ComparisonResult::failed("Can't compare " + name + " as XML: larger than " +
                                    platform::decimal(kPackageDocumentLimit >> 20) + " MB in " +
                                    platform::toUtf8(large.SourcePath()) + ", and the bytes differ");
}

}  // namespace

ComparisonResult CompareEntry(const std::string& name, const std::vector<unsigned char>& first,
                              const std::vector<unsigned char>& second, const CComparatorSet& comparators) {
    if (first.empty() && second.empty()) return ComparisonResult::equal();
    return comparatorFor(name, comparators).Compare(first, second);
}

ComparisonResult CompareEPubFiles(const std::string& file1, const std::string& file2,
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
        return ComparisonResult::different("Files has different numbers of entries in zip");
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
            return ComparisonResult::different("Files has different set of filenames in zip");
        const int j = candidates->second.front();
        candidates->second.pop_front();
        const ComparisonResult result = &comparatorFor(name, comparators) != &comparators.binary
                                            ? comparePackageDocuments(name, i, j, books, comparators)
                                            : compareOrdinary(name, i, j, books);
        if (!result.isEqual()) return result;
    }
    book2.CloseArchive();
    book1.CloseArchive();
    return ComparisonResult::equal();
}

ComparisonResult CompareEPubBooks(const std::string& file1, const std::string& file2) {
    try {
        const CComparatorSet comparators;
        return CompareEPubFiles(file1, file2, comparators);
    } catch (const CZipException& e) {
        return ComparisonResult::failed(e.what());
    }
}

}  // namespace epub
