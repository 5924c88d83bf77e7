// CompareEPubs: argument reading, the comparison, and its result for the script.
#include "plugin/CompareEPubsFunction.h"

#include <lua.hpp>

#include <cstdio>
#include <string>

#include "plugin/ResultCallback.h"
#include "plugin/ScriptText.h"
#include "tools/EPubComparison.h"

namespace {

constexpr char kName[] = "CompareEPubs";

}  // namespace

int luaCompareEPubs(lua_State* L) {
    if (lua_gettop(L) != 2 || !lua_isstring(L, 1) || !lua_isstring(L, 2)) {
        reportFail(kName, "Invalid arguments", L);
        return 0;
    }
    // Converting a number may raise a Lua error, which unwinds without running destructors:
    // both texts are read before anything that needs destroying exists.
    size_t firstLength = 0;
    size_t secondLength = 0;
    const char* first = lua_tolstring(L, 1, &firstLength);
    const char* second = lua_tolstring(L, 2, &secondLength);
    bool equal = false;
    {
        const std::string file1(first, firstLength);
        const std::string file2(second, secondLength);
        if (file1 == file2) {
            reportFail(kName, "Comparing file with itself", L);
            return 0;
        }
        const epub::ComparisonResult result = epub::CompareEPubBooks(
            scriptText(file1.data(), file1.size()), scriptText(file2.data(), file2.size()));
        if (result.outcome == epub::ComparisonOutcome::Failed) {
            reportFail(kName, result.message, L);
            return 0;
        }
        equal = result.outcome == epub::ComparisonOutcome::Equal;
        if (!equal) {
            std::printf("Files not equal: %s\n", result.message.c_str());
            std::fflush(stdout);
        }
    }
    reportOk(kName, L);
    lua_pushboolean(L, equal);
    return 1;
}
