// Running one Lua script in the host's state.
#include "host/LuaRunner.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <lua.hpp>

#include "hostapi/HostServices.h"

namespace {

// The state a signal stops; null while none runs.
std::atomic<lua_State*> running{nullptr};

void stopHook(lua_State* L, lua_Debug*) { luaL_error(L, "interrupted"); }

void closeState(lua_State* L) {
    running.store(nullptr);
    lua_sethook(L, nullptr, 0, 0);
    lua_close(L);
}

// SignalCancel(): sets this process's cancellation event, so that the export in progress or
// the next one stops at its next check. Returns true when the event was set.
int signalCancel(lua_State* L) {
    lua_pushboolean(L, epub_cancel_event_signal(getpid()) != 0);
    return 1;
}

// os.exit as in the stock library, but the state is closed first: books still open are
// finalised (exported, their working folders and locks removed) as at the script's normal end.
// Nothing runs in the state afterwards, so closing it from inside a call is safe.
int exitClosingState(lua_State* L) {
    const int status = static_cast<int>(luaL_optinteger(L, 1, EXIT_SUCCESS));
    closeState(L);
    std::exit(status);
}

void replaceOsExit(lua_State* L) {
    lua_getglobal(L, "os");
    if (lua_istable(L, -1)) {
        lua_pushcfunction(L, exitClosingState);
        lua_setfield(L, -2, "exit");
    }
    lua_pop(L, 1);
}

int traceback(lua_State* L) {
    if (!lua_isstring(L, 1)) return 1;
    lua_getglobal(L, "debug");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return 1;
    }
    lua_getfield(L, -1, "traceback");
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 2);
        return 1;
    }
    lua_pushvalue(L, 1);
    lua_pushinteger(L, 2);
    lua_call(L, 2, 1);
    return 1;
}

void setArgTable(lua_State* L, const char* program, const HostOptions& options) {
    lua_createtable(L, static_cast<int>(options.scriptArgs.size()), 2);
    lua_pushstring(L, program);
    lua_rawseti(L, -2, -1);
    lua_pushstring(L, options.script.c_str());
    lua_rawseti(L, -2, 0);
    int index = 1;
    for (const std::string& value : options.scriptArgs) {
        lua_pushlstring(L, value.data(), value.size());
        lua_rawseti(L, -2, index++);
    }
    lua_setglobal(L, "arg");
}

}  // namespace

LuaRunner::LuaRunner(const char* program, const HostOptions& options) : state_(luaL_newstate()) {
    if (!state_) return;
    luaL_openlibs(state_);
    replaceOsExit(state_);
    lua_register(state_, "SignalCancel", signalCancel);
    setArgTable(state_, program, options);
    running.store(state_);
    // A signal that came before there was a state to stop stops it now.
    if (interruption_signal && interruption_signal() != 0) stopFromSignal();
}

LuaRunner::~LuaRunner() { close(); }

void LuaRunner::close() {
    if (!state_) return;
    closeState(state_);
    state_ = nullptr;
}

void LuaRunner::stopFromSignal() noexcept {
    // lua_sethook is the one call of the Lua API meant for signal handlers.
    if (lua_State* L = running.load()) lua_sethook(L, stopHook, LUA_MASKCALL | LUA_MASKRET | LUA_MASKCOUNT, 1);
}

bool LuaRunner::run(const HostOptions& options, std::string& error) {
    lua_State* L = state_;
    lua_pushcfunction(L, traceback);
    const int handler = lua_gettop(L);
    int status = luaL_loadfile(L, options.script.c_str());
    // Lua guarantees only a few free stack slots: more arguments than that would be written past
    // the end of the stack.
    if (status == 0 && !lua_checkstack(L, static_cast<int>(options.scriptArgs.size()))) {
        error = "too many arguments to script";
        lua_settop(L, handler - 1);
        return false;
    }
    if (status == 0) {
        for (const std::string& value : options.scriptArgs) lua_pushlstring(L, value.data(), value.size());
        status = lua_pcall(L, static_cast<int>(options.scriptArgs.size()), 0, handler);
    }
    if (status != 0) {
        const char* message = lua_tostring(L, -1);
        error = message ? message : "(error object is not a string)";
    }
    lua_settop(L, handler - 1);
    return status == 0;
}
