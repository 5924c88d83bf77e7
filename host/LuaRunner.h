#pragma once
// The Lua state of epubhost and the one script it runs.
#include <string>

#include "host/HostOptions.h"

struct lua_State;

class LuaRunner {
public:
    // A new state with the standard libraries, os.exit closing the state first, SignalCancel,
    // and the script's arguments as the table arg. Only one runner exists at a time.
    LuaRunner(const char* program, const HostOptions& options);
    ~LuaRunner();
    LuaRunner(const LuaRunner&) = delete;
    LuaRunner& operator=(const LuaRunner&) = delete;

    lua_State* state() const { return state_; }

    // Loads the script and runs it with its arguments also passed as "...". False with the
    // error text when it could not be loaded or raised an error.
    bool run(const HostOptions& options, std::string& error);
    // Closes the state: books still open are finalised. Nothing runs in it afterwards.
    void close();

    // Safe in a signal handler: the running script stops with an error at its next instruction,
    // and goes on stopping at every one after it, so a pcall of the script cannot keep it going.
    static void stopFromSignal() noexcept;

private:
    lua_State* state_;
};
