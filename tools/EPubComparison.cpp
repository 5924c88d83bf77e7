#include "tools/EPubComparison.h"

#include <lua.hpp>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <exception>
#include <unordered_map>

#include "platform/Interruption.h"
#include "platform/Strings.h"
#include "plugin/ResultCallback.h"
#include "tools/CCompareException.h"
#include "tools/CEPubCompareException.h"
#include "tools/CZipException.h"
#include "tools/CZipReader.h"

namespace epub {

namespace {

std::string fileNameOf(std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    const std::size_t slash = name.rfind('/');
    return slash == std::string::npos ? std::string() : name.substr(slash + 1);
}

const CComparator& comparatorFor(const std::string& name, const CComparatorSet& comparators) {
    const std::string fileName = fileNameOf(name);
    if (fileName == "toc.ncx") return comparators.tocNcx;
    if (fileName == "content.opf") return comparators.contentOpf;
    return comparators.binary;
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

    if (book1.EntryCount() != book2.EntryCount())
        throw CEPubCompareException("Files has different numbers of entries in zip");
    // An archive may hold one name several times. Each entry of book 1 takes the next unused entry
    // of that name in book 2, so that the pairs are one to one: looking the name up would pair
    // every copy with the first one and let a book with a doubled entry equal a book without it.
    std::unordered_map<std::string, std::deque<int>> unmatched;
    for (int j = 0; j < book2.EntryCount(); ++j) unmatched[book2.EntryName(j)].push_back(j);
    std::vector<unsigned char> first;
    std::vector<unsigned char> second;
    for (int i = 0; i < book1.EntryCount(); ++i) {
        if (platform::interrupted()) throw CZipException("Interrupted");
        const std::string name = book1.EntryName(i);
        const auto candidates = unmatched.find(name);
        if (candidates == unmatched.end() || candidates->second.empty())
            throw CEPubCompareException("Files has different set of filenames in zip");
        const int j = candidates->second.front();
        candidates->second.pop_front();
        if (!book1.ReadEntry(i, first) || !book2.ReadEntry(j, second))
            throw CEPubCompareException("Can't read entries from zip");
        try {
            CompareEntry(name, first, second, comparators);
        } catch (const CEPubCompareException& e) {
            const std::string message = "Files " + name + " not equal: " + e.what();
            throw CEPubCompareException(message.c_str());
        }
    }
    book2.CloseArchive();
    book1.CloseArchive();
}

}  // namespace epub

namespace {

struct Comparison {
    bool equal = false;
    std::string difference;  // why the books are not equal
    std::string failure;     // the report's message when the comparison could not run
};

// A path with an embedded NUL reads as empty: cut at the NUL it would name another file than the
// one the script gave.
std::string textOf(const std::string& text) {
    return text.find('\0') == std::string::npos ? text : std::string();
}

Comparison compare(const std::string& file1, const std::string& file2) {
    Comparison result;
    try {
        const epub::CComparatorSet comparators;
        epub::CompareEPubFiles(file1, file2, comparators);
        result.equal = true;
    } catch (const epub::CEPubCompareException& e) {
        result.difference = e.what();
    } catch (const CZipException& e) {
        result.failure = e.what();
    } catch (const std::exception&) {
        result.failure = "unknown error";
    }
    return result;
}

}  // namespace

int luaCompareEPubs(lua_State* L) {
    if (lua_gettop(L) != 2 || !lua_isstring(L, 1) || !lua_isstring(L, 2)) {
        reportFail("CompareEPubs", "Invalid arguments", L);
        return 0;
    }
    // Converting a number may raise a Lua error, which unwinds without running destructors:
    // both texts are read before anything that needs destroying exists.
    size_t firstLength = 0;
    size_t secondLength = 0;
    const char* first = lua_tolstring(L, 1, &firstLength);
    const char* second = lua_tolstring(L, 2, &secondLength);
    const std::string file1(first, firstLength);
    const std::string file2(second, secondLength);
    if (file1 == file2) {
        reportFail("CompareEPubs", "Comparing file with itself", L);
        return 0;
    }
    const Comparison result = compare(textOf(file1), textOf(file2));
    if (!result.failure.empty()) {
        reportFail("CompareEPubs", result.failure, L);
        return 0;
    }
    if (!result.equal) {
        std::printf("Files not equal: %s\n", result.difference.c_str());
        std::fflush(stdout);
    }
    reportOk("CompareEPubs", L);
    lua_pushboolean(L, result.equal);
    return 1;
}
