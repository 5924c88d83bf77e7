// FromEPub: argument reading, the extraction, and its result for the script.
#include "plugin/FromEPubFunction.h"

#include <lua.hpp>

#include <string>
#include <vector>

#include "plugin/ResultCallback.h"
#include "plugin/ScriptText.h"
#include "tools/EPubExtraction.h"

namespace {

constexpr char kName[] = "FromEPub";

// Pushes the paths (light userdata, argument 1) as a list.
int pushPathTable(lua_State* L) {
    const auto& paths = *static_cast<const std::vector<std::string>*>(lua_touserdata(L, 1));
    lua_createtable(L, static_cast<int>(paths.size()), 0);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        lua_pushlstring(L, paths[i].data(), paths[i].size());
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}

}  // namespace

int luaFromEPub(lua_State* L) {
    if (lua_gettop(L) != 2 || !lua_isstring(L, 1) || !lua_isstring(L, 2)) {
        reportFail(kName, "Invalid arguments", L);
        return 0;
    }
    // Lua errors unwind without running destructors: the texts are read before anything that
    // needs destroying exists, and the table is built under a protected call.
    size_t epubLength = 0;
    size_t outdirLength = 0;
    const char* epubPath = lua_tolstring(L, 1, &epubLength);
    const char* outdir = lua_tolstring(L, 2, &outdirLength);
    int status = 0;
    {
        const epub::ExtractionResult result =
            epub::ExtractEPubImages(scriptText(epubPath, epubLength), scriptText(outdir, outdirLength));
        if (result.outcome == epub::ExtractionOutcome::Failed) {
            reportFail(kName, result.message, L);
            return 0;
        }
        if (result.paths.empty()) {
            reportOk(kName, L);
            return 0;
        }
        lua_pushcfunction(L, pushPathTable);
        lua_pushlightuserdata(L, const_cast<std::vector<std::string>*>(&result.paths));
        status = lua_pcall(L, 1, 1, 0);
    }
    if (status != 0) return lua_error(L);
    reportOk(kName, L);
    return 1;
}
