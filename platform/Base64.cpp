// Decoding base64 text (RFC 4648, the standard alphabet) into bytes.
#include "platform/Base64.h"

namespace platform {

namespace {

// The six bits a character stands for; -1 for one outside the alphabet.
int sextet(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

}  // namespace

std::optional<std::string> decodeBase64(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3);
    unsigned int bits = 0;
    int held = 0;
    std::size_t pos = 0;
    for (; pos < text.size() && text[pos] != '='; ++pos) {
        if (isSpace(text[pos])) continue;
        const int value = sextet(text[pos]);
        if (value < 0) return std::nullopt;
        bits = (bits << 6) | static_cast<unsigned int>(value);
        held += 6;
        if (held >= 8) {
            held -= 8;
            bytes.push_back(static_cast<char>((bits >> held) & 0xFF));
        }
    }
    for (; pos < text.size(); ++pos)
        if (text[pos] != '=' && !isSpace(text[pos])) return std::nullopt;
    // Six bits left over are half a byte that was cut off; two or four are the padding's zeros.
    if (held == 6) return std::nullopt;
    return bytes;
}

}  // namespace platform
