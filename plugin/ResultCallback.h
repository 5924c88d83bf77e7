#pragma once
// Result callbacks: a short Lua chunk that hands the result text to the script's CallBack.
#include <cstddef>
#include <string>

struct lua_State;

constexpr size_t kCallbackBufferSize = 2000;

// Classic size-limited concatenation on a kCallbackBufferSize buffer: returns the length the
// result would have had.
size_t appendBounded(char* buffer, const char* addition);

void reportOk(const char* name, lua_State* L);
void reportFail(const char* name, lua_State* L);
void reportFail(const char* name, const std::string& message, lua_State* L);
void reportFalse(lua_State* L);
void postResult(const std::string& text, lua_State* L);
