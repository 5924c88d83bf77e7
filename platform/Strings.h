#pragma once
// UTF-8 <-> UTF-16 conversion at the edges of the code base. Text that cannot be converted
// (invalid UTF-8, unpaired surrogates) gives the empty string.
#include <string>
#include <string_view>

namespace platform {

std::u16string fromUtf8(const std::string& text);
std::string toUtf8(std::u16string_view text);
// Appends the UTF-8 bytes of one code point (at most U+10FFFF, no surrogate).
void appendUtf8(std::string& out, char32_t codePoint);

// ASCII-only case folding, byte (or code unit) by byte; everything else stays.
std::string asciiLower(std::string text);
std::u16string asciiLower(std::u16string text);
std::string asciiUpper(std::string text);
std::u16string asciiUpper(std::u16string text);
// Whether `text` in ASCII lower case is `lower`, without making the lower-case copy.
bool equalsInAsciiLower(std::string_view text, std::string_view lower);

// The text with each run of HTML's white space (space, tab, line feed, form feed, carriage
// return) as one space, and none at either end: what a browser shows of it outside a pre.
std::u16string collapsedWhiteSpace(std::u16string_view text);

}  // namespace platform
