#pragma once
// Entry-by-entry comparison of two EPUB files.
#include <string>
#include <vector>

#include "tools/CBinaryComparator.h"
#include "tools/CEPubContentOpfComarator.h"
#include "tools/CEPubTocNcxComarator.h"

struct lua_State;

namespace epub {

// The comparators of one comparison: ordinary entries, "content.opf" and "toc.ncx".
struct CComparatorSet {
    CBinaryComparator binary;
    CEPubContentOpfComarator contentOpf;
    CEPubTocNcxComarator tocNcx;
};

// Returns when both books hold the same entries with equal contents. Raises
// CEPubCompareException when they differ or an entry cannot be read; CZipException and the
// platform's file-system errors pass through.
void CompareEPubFiles(const std::string& file1, const std::string& file2,
                      const CComparatorSet& comparators);
// Compares the contents of the entry `name` with the comparator its file name calls for;
// raises CEPubCompareException with the comparator's reason.
void CompareEntry(const std::string& name, const std::vector<unsigned char>& first,
                  const std::vector<unsigned char>& second, const CComparatorSet& comparators);

}  // namespace epub

// Script function CompareEPubs(file1, file2).
int luaCompareEPubs(lua_State* L);
