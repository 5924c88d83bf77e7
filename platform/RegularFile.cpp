// Opening a file for reading only when it is a regular file, never waiting on a FIFO.
#include "platform/RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

FileDescriptor openRegularFile(const std::string& path) {
    struct stat status;
    return openRegularFile(path, status);
}

FileDescriptor openRegularFile(const std::string& path, struct stat& status) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come; reading a
    // regular file does not heed the flag.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!file.valid()) return file;
    if (::fstat(file.get(), &status) != 0) return FileDescriptor();
    if (!S_ISREG(status.st_mode)) {
        errno = EINVAL;
        return FileDescriptor();
    }
    return file;
}

std::size_t readAt(int fd, unsigned long long offset, void* data, std::size_t size) {
    char* bytes = static_cast<char*>(data);
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, bytes + got, size - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

}  // namespace platform
