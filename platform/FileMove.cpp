#include "platform/FileMove.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/Strings.h"

namespace platform {

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { close(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    bool close() {
        if (fd_ < 0) return true;
        int rc = ::close(fd_);
        fd_ = -1;
        return rc == 0;
    }

private:
    int fd_;
};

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

bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool copyContents(int in, int out) {
    std::vector<char> buffer(1 << 20);
    for (;;) {
        ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return true;
        if (!writeAll(out, buffer.data(), static_cast<size_t>(n))) return false;
    }
}

}  // namespace

bool copyReplacing(const std::u16string& to, const std::u16string& from) {
    const std::string target = toUtf8(to);
    const std::string source = toUtf8(from);
    if (target.empty() || source.empty()) return false;

    FileDescriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info;
    if (!in.valid() || ::fstat(in.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;

    std::string pattern = folderOf(target) + "/epubConverter_XXXXXX.tmp";
    FileDescriptor out(::mkstemps(pattern.data(), 4));
    if (!out.valid()) return false;
    PendingFile pending(pattern);

    if (!copyContents(in.get(), out.get())) return false;
    // The copy gets the source's permissions, as a rename would have kept them.
    if (::fchmod(out.get(), info.st_mode & 07777) != 0) return false;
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
