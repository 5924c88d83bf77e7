#include "ScriptFixture.h"

#include "plugin/CompareEPubsFunction.h"
#include "plugin/FromEPubFunction.h"

namespace toolstest {

void ScriptTest::SetUp() {
    PrivateTempTest::SetUp();
    L = luaL_newstate();
    luaL_openlibs(L);
    lua_register(L, "FromEPub", luaFromEPub);
    lua_register(L, "CompareEPubs", luaCompareEPubs);
    ASSERT_EQ(
        0, luaL_dostring(
               L, "callbacks = {} function CallBack(text) callbacks[#callbacks + 1] = text end"));
}

void ScriptTest::TearDown() {
    lua_close(L);
    PrivateTempTest::TearDown();
}

void ScriptTest::setGlobal(const char* name, const std::string& value) {
    lua_pushlstring(L, value.data(), value.size());
    lua_setglobal(L, name);
}

int ScriptTest::run(const std::string& expression) {
    lua_settop(L, 0);
    EXPECT_EQ(0, luaL_dostring(L, "callbacks = {}"));
    testing::internal::CaptureStdout();
    const int status = luaL_dostring(L, ("return " + expression).c_str());
    output_ = testing::internal::GetCapturedStdout();
    if (status != 0) {
        ADD_FAILURE() << expression << ": " << lua_tostring(L, -1);
        lua_settop(L, 0);
    }
    return lua_gettop(L);
}

std::vector<std::string> ScriptTest::callbacks() {
    std::vector<std::string> texts;
    lua_getglobal(L, "callbacks");
    for (int i = 1;; ++i) {
        lua_rawgeti(L, -1, i);
        if (lua_isnil(L, -1)) break;
        texts.push_back(lua_tostring(L, -1));
        lua_pop(L, 1);
    }
    lua_pop(L, 2);
    return texts;
}

std::vector<std::string> ScriptTest::arrayAtTop() {
    std::vector<std::string> items;
    if (!lua_istable(L, -1)) {
        ADD_FAILURE() << "not a table";
        return items;
    }
    const int size = static_cast<int>(lua_objlen(L, -1));
    for (int i = 1; i <= size; ++i) {
        lua_rawgeti(L, -1, i);
        items.push_back(lua_tostring(L, -1));
        lua_pop(L, 1);
    }
    return items;
}

}  // namespace toolstest
