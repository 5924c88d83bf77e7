// The text-file writer: LF becomes CR LF, and the file is replaced only when written whole.
#include "platform/TextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/FileDescriptor.h"
#include "platform/ReplaceFile.h"
#include "platform/Strings.h"

namespace platform {

// Writes byte strings to files, either replacing what is there through replaceFile or making a
// file that must be new, and can expand line ends first. A CR already in the text is kept, so
// input is expected to have bare LFs.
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

bool writeNewFile(const std::u16string& path, const std::string& bytes) {
    const std::string narrow = toUtf8(path);
    if (narrow.empty()) {
        errno = EINVAL;
        return false;
    }
    // O_EXCL makes an existing file fail the open, and the return below then comes before the
    // unlink, so that file is left alone.
    FileDescriptor file(::open(narrow.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, ReplaceOptions().mode));
    if (!file.valid()) return false;
    // The umask may have cleared bits of the mode given to open, so it is set again. Closing is
    // part of the test because some write errors show up only then.
    if (::fchmod(file.get(), ReplaceOptions().mode) == 0 && writeAll(file.get(), bytes.data(), bytes.size()) && file.close())
        return true;
    // Saved because unlink may overwrite the errno that the caller is to see.
    const int error = errno;
    ::unlink(narrow.c_str());
    errno = error;
    return false;
}

bool writeCrLfFile(const std::u16string& path, const std::string& bytes) { return writeWholeFile(path, withCrLf(bytes)); }

}  // namespace platform
