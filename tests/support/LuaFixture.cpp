// A Lua state with the plug-in's script library registered, whose CallBack records every result
// text it receives.
#include "LuaFixture.h"

#include "plugin/ScriptLibrary.h"

namespace testsupport {

void LuaTest::SetUp() {
    PrivateTempTest::SetUp();
    L = luaL_newstate();
    ASSERT_NE(L, nullptr);
    luaL_openlibs(L);
    testing::internal::CaptureStdout();
    registerScriptLibrary(L);
    testing::internal::GetCapturedStdout();
    run("received = {} function CallBack(text) received[#received + 1] = text end");
}

void LuaTest::TearDown() {
    if (L) lua_close(L);
    L = nullptr;
    PrivateTempTest::TearDown();
}

void LuaTest::run(const std::string& chunk) {
    ASSERT_EQ(0, luaL_dostring(L, chunk.c_str())) << lua_tostring(L, -1);
}

std::vector<std::string> LuaTest::received() {
    std::vector<std::string> texts;
    lua_getglobal(L, "received");
    for (int i = 1;; ++i) {
        lua_rawgeti(L, -1, i);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            break;
        }
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        texts.emplace_back(text ? std::string(text, length) : std::string());
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return texts;
}

void LuaTest::clearReceived() { run("received = {}"); }

}  // namespace testsupport
