// Expressions evaluated in the shared Lua state, for the inspection tool tests.
#include "ScriptFixture.h"

namespace toolstest {

void ScriptTest::setGlobal(const char* name, const std::string& value) {
    lua_pushlstring(L, value.data(), value.size());
    lua_setglobal(L, name);
}

int ScriptTest::run(const std::string& expression) {
    lua_settop(L, 0);
    clearReceived();
    testing::internal::CaptureStdout();
    const int status = luaL_dostring(L, ("return " + expression).c_str());
    output_ = testing::internal::GetCapturedStdout();
    if (status != 0) {
        ADD_FAILURE() << expression << ": " << lua_tostring(L, -1);
        lua_settop(L, 0);
    }
    return lua_gettop(L);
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
