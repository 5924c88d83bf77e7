// An open file descriptor that closes itself, and whole writes to a descriptor.
#include "platform/FileDescriptor.h"

#include <cerrno>
#include <unistd.h>

#include "platform/WriteFault.h"

namespace platform {

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = other.release();
    }
    return *this;
}

int FileDescriptor::release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

bool FileDescriptor::close() {
    if (fd_ < 0) return true;
    const int rc = ::close(fd_);
    fd_ = -1;
    return rc == 0;
}

bool writeAll(int fd, const void* data, std::size_t size) {
    // Fault tests make this fail as a full disk would; off, this costs one atomic load.
    if (const int injected = injectedWriteError(fd, size)) {
        errno = injected;
        return false;
    }
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            if (written == 0) errno = EIO;
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace platform
