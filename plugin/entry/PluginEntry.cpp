// The plug-in's exported entry points: register_in_engine, which a host calls once with its Lua
// state, and luaopen_epub, through which a stock interpreter's `require "epub"` does the same.
#include <lua.hpp>

#include "hostapi/HostServices.h"
#include "platform/Interruption.h"
#include "plugin/ScriptLibrary.h"

namespace {

// What `require "epub"` returns: the registered library and functions, by these global names.
constexpr const char* kModuleFields[] = {"ePubExporter", "MakeEPub", "CompareEPubs", "FromEPub"};
constexpr int kModuleFieldCount = sizeof kModuleFields / sizeof kModuleFields[0];

// A host library without interruption_signal leaves the weak symbol null.
bool hostInterrupted() noexcept { return interruption_signal != nullptr && interruption_signal() != 0; }

}  // namespace

extern "C" __attribute__((visibility("default"))) int register_in_engine(lua_State* L) {
    platform::setInterruptionCheck(hostInterrupted);
    registerScriptLibrary(L);
    return 0;
}

// Registers as register_in_engine does, then returns a table of what it registered. Lua may raise
// a memory error here, after registration, which holds no C++ object that needs unwinding.
extern "C" __attribute__((visibility("default"))) int luaopen_epub(lua_State* L) {
    register_in_engine(L);
    lua_createtable(L, 0, kModuleFieldCount);
    for (const char* name : kModuleFields) {
        lua_getglobal(L, name);
        lua_setfield(L, -2, name);
    }
    return 1;
}
