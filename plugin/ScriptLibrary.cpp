// The script surface: the ePubExporter library and the globals MakeEPub, CompareEPubs, FromEPub.
#include "plugin/ScriptLibrary.h"

#include <cstring>
#include <exception>
#include <iostream>
#include <lua.hpp>
#include <memory>
#include <string>

#include "plugin/CompareEPubsFunction.h"
#include "plugin/ExportJob.h"
#include "plugin/FromEPubFunction.h"
#include "plugin/ResultCallback.h"
#include "plugin/ScriptText.h"

// Lua reports its own errors with longjmp, which must never unwind a frame that holds C++
// objects: argument checks that may raise run before any such object exists, and every C++ part
// runs under a catch-all so that no exception reaches the interpreter.

namespace {

constexpr char kMetatable[] = "ePubExporter";
constexpr char kMakeEPub[] = "MakeEPub";
constexpr char kInsertImage[] = "InsertImage";
constexpr char kSetMetadata[] = "SetMetadata";
constexpr char kClose[] = "Close";
constexpr char kCompareEPubs[] = "CompareEPubs";
constexpr char kFromEPub[] = "FromEPub";

// The job slot of the ePubExporter value in argument 1; raises the standard argument error
// for anything else.
ExportJob** jobSlot(lua_State* L) { return static_cast<ExportJob**>(luaL_checkudata(L, 1, kMetatable)); }

// The characters of the value at `index` when it counts as a string, else null. Converting a
// number may raise a Lua memory error, so this runs before the caller holds anything that needs
// destroying; the characters stay valid while the value stays on the stack.
const char* textAt(lua_State* L, int index, size_t& length) {
    length = 0;
    return lua_isstring(L, index) ? lua_tolstring(L, index, &length) : nullptr;
}

// The last two arguments after argument 1: the top one, if it counts as a string, is `last`;
// the one below it, if that counts as a string too, is `first`. Values that are not strings
// stay in place, so a call with one string reads it as `last`.
struct LastTwo {
    const char* first = nullptr;
    size_t firstLength = 0;
    const char* last = nullptr;
    size_t lastLength = 0;
};

LastTwo lastTwoTexts(lua_State* L) {
    LastTwo texts;
    int index = lua_gettop(L);
    if (index > 1 && (texts.last = textAt(L, index, texts.lastLength)) != nullptr) --index;
    if (index > 1) texts.first = textAt(L, index, texts.firstLength);
    return texts;
}

void report(bool ok, const char* name, lua_State* L) {
    if (ok) {
        reportOk(name, L);
    } else {
        reportFail(name, L);
    }
}

// Takes the job out of its slot and destroys it after closing it; the slot is null from then on.
JobOutcome closeAndDestroy(ExportJob** slot) {
    std::unique_ptr<ExportJob> job(*slot);
    *slot = nullptr;
    try {
        return job->Close();
    } catch (...) {
        return JobOutcome::Failed;
    }
}

int makeEPub(lua_State* L) {
    size_t length = 0;
    const char* path = lua_gettop(L) > 0 ? textAt(L, -1, length) : nullptr;
    // The value exists, with a null job, before the job does, so that no job is lost if Lua runs
    // out of memory here. The path stays below it on the stack while it is read.
    auto** slot = static_cast<ExportJob**>(lua_newuserdata(L, sizeof(ExportJob*)));
    *slot = nullptr;
    luaL_getmetatable(L, kMetatable);
    lua_setmetatable(L, -2);

    bool opened = false;
    try {
        auto job = std::make_unique<ExportJob>();
        if (path != nullptr && job->Open(scriptText(path, length)) == JobOutcome::Done) {
            *slot = job.release();
            opened = true;
        } else {
            job->Close();
        }
    } catch (...) {
        opened = false;
    }
    if (!opened) {
        lua_pop(L, 1);
        reportFail(kMakeEPub, L);
        return 0;
    }
    reportOk(kMakeEPub, L);
    return 1;
}

int insertImage(lua_State* L) {
    ExportJob** slot = jobSlot(L);
    bool ok = false;
    if (*slot) {
        const LastTwo texts = lastTwoTexts(L);
        try {
            const std::string path = scriptText(texts.first, texts.firstLength);
            ok = !path.empty() && (*slot)->InsertImage(path, scriptText(texts.last, texts.lastLength)) == JobOutcome::Done;
        } catch (...) {
            ok = false;
        }
    }
    lua_pushboolean(L, ok);
    report(ok, kInsertImage, L);
    return 1;
}

int setMetadata(lua_State* L) {
    ExportJob** slot = jobSlot(L);
    bool ok = false;
    if (*slot) {
        const LastTwo texts = lastTwoTexts(L);
        try {
            const std::string value = scriptText(texts.last, texts.lastLength);
            const std::string key = scriptText(texts.first, texts.firstLength);
            ok = !value.empty() && !key.empty() && (*slot)->SetMetadata(key, value) == JobOutcome::Done;
        } catch (...) {
            ok = false;
        }
    }
    lua_pushboolean(L, ok);
    report(ok, kSetMetadata, L);
    return 1;
}

int closeBook(lua_State* L) {
    ExportJob** slot = jobSlot(L);
    const JobOutcome outcome = *slot ? closeAndDestroy(slot) : JobOutcome::Failed;
    if (outcome == JobOutcome::Done) {
        reportOk(kClose, L);
    } else if (outcome == JobOutcome::Cancelled) {
        reportFalse(L);
    } else {
        reportFail(kClose, L);
    }
    lua_pushboolean(L, outcome == JobOutcome::Done);
    return 1;
}

int collectBook(lua_State* L) {
    ExportJob** slot = jobSlot(L);
    if (*slot) closeAndDestroy(slot);
    return 0;
}

int toString(lua_State* L) {
    lua_pushfstring(L, "ePub Exporter: %p", lua_touserdata(L, 1));
    return 1;
}

// The inspection tools catch their own failures; this is the last line for anything else.
template <lua_CFunction function, const char* name>
int guardedTool(lua_State* L) {
    try {
        return function(L);
    } catch (const std::exception& e) {
        reportFail(name, e.what(), L);
    } catch (...) {
        reportFail(name, "Unknown error", L);
    }
    return 0;
}

void setFunction(lua_State* L, int table, const char* name, lua_CFunction function) {
    lua_pushcfunction(L, function);
    lua_setfield(L, table, name);
}

}  // namespace

void registerScriptLibrary(lua_State* L) {
    const int top = lua_gettop(L);

    lua_newtable(L);
    const int library = lua_gettop(L);
    luaL_newmetatable(L, kMetatable);
    const int metatable = lua_gettop(L);
    setFunction(L, metatable, "__gc", collectBook);
    setFunction(L, metatable, "__tostring", toString);

    lua_createtable(L, 0, 4);
    const int methods = lua_gettop(L);
    setFunction(L, methods, kMakeEPub, makeEPub);
    setFunction(L, methods, kInsertImage, insertImage);
    setFunction(L, methods, kSetMetadata, setMetadata);
    setFunction(L, methods, kClose, closeBook);
    lua_setfield(L, metatable, "__index");

    lua_createtable(L, 0, 2);
    const int protection = lua_gettop(L);
    setFunction(L, protection, "__gc", collectBook);
    setFunction(L, protection, "__tostring", toString);
    lua_setfield(L, metatable, "__metatable");

    lua_pushvalue(L, metatable);
    lua_setmetatable(L, library);
    lua_pushvalue(L, library);
    lua_setglobal(L, "ePubExporter");

    lua_pushcfunction(L, (guardedTool<luaCompareEPubs, kCompareEPubs>));
    lua_setglobal(L, kCompareEPubs);
    lua_pushcfunction(L, (guardedTool<luaFromEPub, kFromEPub>));
    lua_setglobal(L, kFromEPub);

    if (luaL_loadstring(L, "MakeEPub = ePubExporter.MakeEPub\n") == 0) lua_pcall(L, 0, 0, 0);
    lua_settop(L, top);

    // One write, as a host may register states on several threads at once.
    std::cout << "registered - ePub plug-in\n" << std::flush;
}
