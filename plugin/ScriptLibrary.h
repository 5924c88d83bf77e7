#pragma once
// The script surface: the ePubExporter library and the globals MakeEPub, CompareEPubs and
// FromEPub.
struct lua_State;

// Registers everything in L (again, if it was registered before), prints the registration line
// and leaves the stack as it found it.
void registerScriptLibrary(lua_State* L);
