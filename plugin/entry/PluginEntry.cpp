// The plug-in's only exported symbol; the host calls it once with its Lua state.
#include <lua.hpp>

#include "plugin/ScriptLibrary.h"

extern "C" __attribute__((visibility("default"))) int register_in_engine(lua_State* L) {
    registerScriptLibrary(L);
    return 0;
}
