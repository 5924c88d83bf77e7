#pragma once
// The script function FromEPub(epub, outdir).
struct lua_State;

int luaFromEPub(lua_State* L);
