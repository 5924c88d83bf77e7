// The folder and the file-name parts of a "/"-separated path.
#include "platform/PathParts.h"

namespace platform {

namespace {

template <typename S>
S folderPart(const S& path) {
    const auto slash = path.find_last_of(typename S::value_type('/'));
    if (slash == S::npos) return S(1, typename S::value_type('.'));
    if (slash == 0) return S(1, typename S::value_type('/'));
    return path.substr(0, slash);
}

template <typename S>
S namePart(const S& path) {
    const auto slash = path.find_last_of(typename S::value_type('/'));
    return slash == S::npos ? path : path.substr(slash + 1);
}

// At most `maxBytes` bytes of the UTF-8 text, ending before a character that would not fit whole.
std::string utf8Prefix(const std::string& text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    std::size_t end = maxBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

}  // namespace

std::string fittedFileName(const std::string& stem, const std::string& suffix, std::size_t maxBytes) {
    if (suffix.size() > maxBytes / 2) return utf8Prefix(stem + suffix, maxBytes);
    return utf8Prefix(stem, maxBytes - suffix.size()) + suffix;
}

std::string folderOf(const std::string& path) { return folderPart(path); }
std::u16string folderOf(const std::u16string& path) { return folderPart(path); }
std::string fileNameOf(const std::string& path) { return namePart(path); }
std::u16string fileNameOf(const std::u16string& path) { return namePart(path); }

}  // namespace platform
