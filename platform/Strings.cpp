// UTF-8 <-> UTF-16 conversion at the edges of the code base, and ASCII case folding.
#include "platform/Strings.h"

namespace platform {

// Converts text between UTF-8 and UTF-16 and does ASCII case folding, case-blind comparison and
// white space collapsing. Both converters work one code point at a time and drop all they have
// built at the first malformed sequence, so an empty result means either empty input or bad input.
// The way back to UTF-8 hands each code point to appendUtf8, which does no checking itself and
// relies on its caller for valid values.
std::u16string fromUtf8(const std::string& text) {
    std::u16string out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        unsigned char c = s[i];
        char32_t cp;
        size_t len;
        if (c < 0x80) {
            cp = c;
            len = 1;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            len = 2;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            len = 3;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            len = 4;
        } else {
            return {};
        }
        // A sequence cut off by the end of the text is refused here, before the loop below reads
        // its continuation bytes.
        if (i + len > n) return {};
        for (size_t k = 1; k < len; ++k) {
            unsigned char cc = s[i + k];
            if ((cc & 0xC0) != 0x80) return {};
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        static const char32_t minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < minimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {};
        if (cp >= 0x10000) {
            // Splits the 20 bits left into two surrogates: U+1F600 becomes 0xF600, whose upper
            // bits 0x3D give 0xD83D and lower bits 0x200 give 0xDE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += len;
    }
    return out;
}

std::string toUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        char32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            // A high surrogate counts only with a low one right after it; the length is tested
            // first so that the lookahead stays inside the text.
            if (i + 1 >= n || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return {};
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            return {};
        }
        appendUtf8(out, cp);
    }
    return out;
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Bytes of multi-byte UTF-8 sequences lie outside A to Z, so they pass through unchanged and the
// text stays valid.
template <typename S>
static S lowerAscii(S text) {
    for (auto& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<typename S::value_type>(c - 'A' + 'a');
    return text;
}

template <typename S>
static S upperAscii(S text) {
    for (auto& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<typename S::value_type>(c - 'a' + 'A');
    return text;
}

std::string asciiLower(std::string text) { return lowerAscii(std::move(text)); }
std::u16string asciiLower(std::u16string text) { return lowerAscii(std::move(text)); }
std::string asciiUpper(std::string text) { return upperAscii(std::move(text)); }
std::u16string asciiUpper(std::u16string text) { return upperAscii(std::move(text)); }

// Only `text` is folded, so an upper-case letter in `lower` never matches.
bool equalsInAsciiLower(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
        if (c != lower[i]) return false;
    }
    return true;
}

std::u16string collapsedWhiteSpace(std::u16string_view text) {
    std::u16string out;
    bool space = false;
    for (const char16_t c : text) {
        if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r') {
            // The space is only remembered here and written before the next visible character.
            // Leading and trailing runs therefore vanish: " a \n b " gives "a b".
            space = !out.empty();
            continue;
        }
        if (space) out += u' ';
        space = false;
        out += c;
    }
    return out;
}

}  // namespace platform
