#pragma once
// Script arguments as text: the one rule for text that holds a NUL character.
#include <cstddef>
#include <string>

// A text with an embedded NUL reads as empty: cut at the NUL, the path or key it would name is
// not the one the script gave. A null pointer (no text at all) reads as empty too.
std::string scriptText(const char* data, std::size_t length);
