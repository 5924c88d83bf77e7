#pragma once
// A Lua state with FromEPub and CompareEPubs and a CallBack that records every result text.
#include <lua.hpp>

#include <string>
#include <vector>

#include "TestSupport.h"

namespace toolstest {

class ScriptTest : public testsupport::PrivateTempTest {
protected:
    void SetUp() override;
    void TearDown() override;

    void setGlobal(const char* name, const std::string& value);
    // Runs "return <expression>"; the results stay on the stack, their count is returned.
    // Clears the recorded callbacks first and captures standard output into output().
    int run(const std::string& expression);
    std::vector<std::string> callbacks();
    const std::string& output() const { return output_; }
    // The strings of the array at the top of the stack.
    std::vector<std::string> arrayAtTop();

    lua_State* L = nullptr;

private:
    std::string output_;
};

}  // namespace toolstest
