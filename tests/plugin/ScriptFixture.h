#pragma once
// The shared Lua state of tests/support, with what the inspection tool tests add to it:
// expressions evaluated with their standard output, and the array they return.
#include <string>
#include <vector>

#include "support/LuaFixture.h"

namespace toolstest {

class ScriptTest : public testsupport::LuaTest {
protected:
    void setGlobal(const char* name, const std::string& value);
    // Evaluates "return <expression>"; the results stay on the stack, their count is returned.
    // Clears the received callback texts first and captures standard output into output().
    int run(const std::string& expression);
    const std::string& output() const { return output_; }
    // The strings of the array at the top of the stack.
    std::vector<std::string> arrayAtTop();

private:
    std::string output_;
};

}  // namespace toolstest
