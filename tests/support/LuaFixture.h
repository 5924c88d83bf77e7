#pragma once
// A Lua state with the plug-in's script library registered, whose CallBack records every result
// text it receives.
#include <lua.hpp>

#include <string>
#include <vector>

#include "TestSupport.h"

namespace testsupport {

class LuaTest : public PrivateTempTest {
protected:
    // The standard libraries, the plug-in's library (its registration line kept off the
    // output), and a CallBack that appends its argument to the global table `received`.
    void SetUp() override;
    void TearDown() override;

    // Runs a chunk that must succeed.
    void run(const std::string& chunk);
    // The texts CallBack received since the start or the last clearReceived().
    std::vector<std::string> received();
    void clearReceived();

    lua_State* L = nullptr;
};

}  // namespace testsupport
