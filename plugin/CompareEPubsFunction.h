#pragma once
// The script function CompareEPubs(file1, file2).
struct lua_State;

int luaCompareEPubs(lua_State* L);
