// The text-file writer: LF becomes CR LF, and the file is replaced only when written whole.
#include "platform/TextFile.h"

#include "platform/FileDescriptor.h"
#include "platform/ReplaceFile.h"
#include "platform/Strings.h"

namespace platform {

std::string withCrLf(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n') out.push_back('\r');
        out.push_back(c);
    }
    return out;
}

bool writeWholeFile(const std::u16string& path, const std::string& bytes) {
    const std::string narrow = toUtf8(path);
    if (narrow.empty()) return false;
    ReplaceOptions options;
    options.namePattern = ".text%%%%%%%%.part";
    return replaceFile(narrow, [&](int fd) { return writeAll(fd, bytes.data(), bytes.size()); }, options);
}

bool writeCrLfFile(const std::u16string& path, const std::string& bytes) { return writeWholeFile(path, withCrLf(bytes)); }

}  // namespace platform
