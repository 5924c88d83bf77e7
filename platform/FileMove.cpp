#include "platform/FileMove.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileCopy.h"
#include "platform/Strings.h"

namespace platform {

namespace {

// The temporary copy next to the target; unlinked unless it was renamed into place.
class PendingFile {
public:
    explicit PendingFile(std::string path) : path_(std::move(path)) {}
    ~PendingFile() {
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    void commit() { path_.clear(); }

private:
    std::string path_;
};

std::string folderOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace

bool copyReplacing(const std::u16string& to, const std::u16string& from) {
    const std::string target = toUtf8(to);
    const std::string source = toUtf8(from);
    if (target.empty() || source.empty()) return false;

    // Non-blocking, so that a FIFO fails the regular-file test instead of waiting for a writer.
    FileDescriptor in(::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat info;
    if (!in.valid() || ::fstat(in.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;

    std::string pattern = folderOf(target) + "/epubConverter_XXXXXX.tmp";
    FileDescriptor out(::mkstemps(pattern.data(), 4));
    if (!out.valid()) return false;
    PendingFile pending(pattern);

    if (copyContents(in.get(), out.get()) != 0) return false;
    // The copy gets the permissions of the file it replaces, or else the source's, as a rename
    // would have kept them.
    struct stat replaced;
    const mode_t mode = ::stat(target.c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode) ? replaced.st_mode : info.st_mode;
    if (::fchmod(out.get(), mode & 07777) != 0) return false;
    // On disk before it replaces the target, so a crash cannot leave a truncated book there.
    if (::fsync(out.get()) != 0 || !out.close()) return false;
    if (::rename(pattern.c_str(), target.c_str()) != 0) return false;
    pending.commit();
    return true;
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
