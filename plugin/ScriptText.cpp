// Script arguments as text: the one rule for text that holds a NUL character.
#include "plugin/ScriptText.h"

#include <cstring>

std::string scriptText(const char* data, std::size_t length) {
    if (data == nullptr || std::memchr(data, '\0', length) != nullptr) return std::string();
    return std::string(data, length);
}
