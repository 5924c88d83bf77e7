// Moving a finished file into place without ever losing what was there before.
#include "platform/FileMove.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileCopy.h"
#include "platform/FileDescriptor.h"
#include "platform/ReplaceFile.h"
#include "platform/Strings.h"

namespace platform {

bool copyReplacing(const std::u16string& to, const std::u16string& from) {
    const std::string target = toUtf8(to);
    const std::string source = toUtf8(from);
    if (target.empty() || source.empty()) return false;

    // Non-blocking, so that a FIFO fails the regular-file test instead of waiting for a writer.
    FileDescriptor in(::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat info;
    if (!in.valid() || ::fstat(in.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;

    // The copy gets the permissions of the file it replaces, or else the source's, as a rename
    // would have kept them; it is on disk before it replaces the target, so a crash cannot leave
    // a truncated book there.
    struct stat replaced;
    const mode_t mode =
        ::stat(target.c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode) ? replaced.st_mode : info.st_mode;
    ReplaceOptions options;
    options.namePattern = "epubConverter_%%%%%%.tmp";
    options.sync = true;
    return replaceFile(target, [&](int out) {
        return copyContents(in.get(), out) == 0 && ::fchmod(out, mode & 07777) == 0;
    }, options);
}

bool moveReplacing(const std::u16string& to, const std::u16string& from) {
    const std::string target = toUtf8(to);
    const std::string source = toUtf8(from);
    if (target.empty() || source.empty()) return false;
    // A replaced file keeps its permissions: the new one takes them on before it moves in.
    struct stat replaced;
    if (::stat(target.c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode) &&
        ::chmod(source.c_str(), replaced.st_mode & 07777) != 0)
        return false;
    if (::rename(source.c_str(), target.c_str()) == 0) return true;
    if (errno != EXDEV || !copyReplacing(to, from)) return false;
    ::unlink(source.c_str());
    return true;
}

void removeIfExists(const std::u16string& path) {
    const std::string narrow = toUtf8(path);
    if (!narrow.empty()) ::unlink(narrow.c_str());
}

}  // namespace platform
