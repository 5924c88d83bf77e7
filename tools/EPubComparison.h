#pragma once
// Entry-by-entry comparison of two EPUB files.
#include <string>
#include <vector>

struct lua_State;

namespace epub {

class CComparatorSet;  // defined with the comparison; binary, content.opf and toc.ncx comparators

}  // namespace epub

// Script function CompareEPubs(file1, file2).
int luaCompareEPubs(lua_State* L);
