// The text-file writer: LF becomes CR LF, and the file is replaced only when written whole.
#include "platform/TextFile.h"

#include "platform/FileDescriptor.h"
#include "platform/ReplaceFile.h"
#include "platform/Strings.h"

namespace platform {

bool writeCrLfFile(const std::u16string& path, const std::string& bytes) {
    const std::string narrow = toUtf8(path);
    if (narrow.empty()) return false;
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 16);
    for (char c : bytes) {
        if (c == '\n') out.push_back('\r');
        out.push_back(c);
    }
    ReplaceOptions options;
    options.namePattern = ".text%%%%%%%%.part";
    return replaceFile(narrow, [&](int fd) { return writeAll(fd, out.data(), out.size()); }, options);
}

}  // namespace platform
