// Result callbacks: a short Lua chunk that hands the result text to the script's CallBack.
#include "plugin/ResultCallback.h"

#include <cstring>
#include <lua.hpp>

#include "hostapi/HostServices.h"
#include "plugin/ErrorReport.h"

namespace {

// coroutine.resume(coroutine.create(CallBack('<text>')))
constexpr char kChunkBegin[] = "coroutine.resume(coroutine.create(CallBack('";
constexpr char kChunkEnd[] = "')))";
static_assert(sizeof(kChunkBegin) - 1 == 44 && sizeof(kChunkEnd) - 1 == 4, "fixed chunk parts");

constexpr char kTooLong[] = "String too long";

class ScriptLock {
public:
    ScriptLock() { lock_for_Lua(); }
    ~ScriptLock() { lock_for_Lua_release(); }
    ScriptLock(const ScriptLock&) = delete;
    ScriptLock& operator=(const ScriptLock&) = delete;
};

// The Lua escape of one character of the result text, or null when it stands for itself.
// NUL uses all three digits so that a digit after it cannot extend the escape.
const char* escapeOf(char c) {
    switch (c) {
    case '\\': return "\\\\";
    case '\'': return "\\'";
    case '\r': return "\\r";
    case '\n': return "\\n";
    case '\0': return "\\000";
    default: return nullptr;
    }
}

// appendBounded for the escaped form of `text`: appends what fits, always terminates, and
// returns the length the chunk would have had.
size_t appendEscaped(char* buffer, const char* text, size_t length) {
    size_t used = strnlen(buffer, kCallbackBufferSize);
    size_t wanted = used;
    auto put = [&](char c) {
        if (used + 1 < kCallbackBufferSize) buffer[used++] = c;
        ++wanted;
    };
    for (size_t i = 0; i < length; ++i) {
        if (const char* escape = escapeOf(text[i])) {
            for (; *escape; ++escape) put(*escape);
        } else {
            put(text[i]);
        }
    }
    if (used < kCallbackBufferSize) buffer[used] = '\0';
    return wanted;
}

void postResultText(const char* text, size_t length, lua_State* L) {
    char chunk[kCallbackBufferSize] = {};
    std::memcpy(chunk, kChunkBegin, sizeof(kChunkBegin) - 1);
    if (appendEscaped(chunk, text, length) >= kCallbackBufferSize) reportError(kTooLong, nullptr);
    if (appendBounded(chunk, kChunkEnd) >= kCallbackBufferSize) reportError(kTooLong, nullptr);

    ScriptLock lock;
    const int top = lua_gettop(L);
    if (luaL_loadstring(L, chunk) == 0) lua_pcall(L, 0, LUA_MULTRET, 0);
    lua_settop(L, top);
}

// Text buffer holding `name` (cut at kCallbackBufferSize - 1 characters).
void startText(char* text, const char* name) {
    text[0] = '\0';
    appendBounded(text, name);
}

void postText(const char* text, lua_State* L) { postResultText(text, std::strlen(text), L); }

}  // namespace

size_t appendBounded(char* buffer, const char* addition) {
    const size_t used = strnlen(buffer, kCallbackBufferSize);
    const size_t additionLength = std::strlen(addition);
    if (used < kCallbackBufferSize) {
        const size_t room = kCallbackBufferSize - 1 - used;
        const size_t copied = additionLength < room ? additionLength : room;
        std::memcpy(buffer + used, addition, copied);
        buffer[used + copied] = '\0';
    }
    return used + additionLength;
}

void reportOk(const char* name, lua_State* L) {
    char text[kCallbackBufferSize];
    startText(text, name);
    appendBounded(text, ":OK");
    postText(text, L);
}

void reportFail(const char* name, lua_State* L) {
    char text[kCallbackBufferSize];
    startText(text, name);
    appendBounded(text, ":FAIL");
    postText(text, L);
}

void reportFail(const char* name, const std::string& message, lua_State* L) {
    char text[kCallbackBufferSize];
    startText(text, name);
    appendBounded(text, ":FAIL");
    appendBounded(text, " - ");
    appendBounded(text, message.c_str());
    postText(text, L);
}

void reportFalse(lua_State* L) {
    char text[kCallbackBufferSize];
    startText(text, "Close");
    appendBounded(text, ":FALSE");
    postText(text, L);
}

void postResult(const std::string& text, lua_State* L) { postResultText(text.data(), text.size(), L); }
