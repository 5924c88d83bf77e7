// Stand-in for the URL unescaping applied to image references of imported pages.
#include "platform/UrlUnescape.h"

namespace platform {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string urlUnescape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        if (text[i] == '%' && i + 2 < n) {
            const int high = hexValue(text[i + 1]);
            const int low = hexValue(text[i + 2]);
            const int value = high * 16 + low;
            // "%00" stays: a NUL byte would end the path early and name another file.
            if (high >= 0 && low >= 0 && value != 0) {
                out.push_back(static_cast<char>(value));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

}  // namespace platform
