// Stand-in for the path-to-URL conversion used for the references in content.opf and toc.ncx.
#include "platform/RelativeUrl.h"

#include "platform/Strings.h"

namespace platform {

namespace {

// Encodes the path's UTF-8 bytes one at a time, so a character outside ASCII becomes several
// escapes: U+00E9 is C3 A9 and gives "%C3%A9".
bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

}  // namespace

std::u16string relativeUrl(const std::u16string& relativePath) {
    static const char hex[] = "0123456789ABCDEF";
    std::u16string url;
    // Unsigned, so bytes from 0x80 up stay positive and c >> 4 indexes hex within 0 to 15.
    for (unsigned char c : toUtf8(relativePath)) {
        if (c == '\\' || c == '/') {
            url.push_back(u'/');
        } else if (isUnreserved(c)) {
            url.push_back(c);
        } else {
            url.push_back(u'%');
            url.push_back(hex[c >> 4]);
            url.push_back(hex[c & 0x0F]);
        }
    }
    return url;
}

}  // namespace platform
