// Copying files by plain reads and writes.
#include "platform/FileCopy.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <memory>

#include "platform/FileDescriptor.h"
#include "platform/Interruption.h"

namespace platform {

namespace {

constexpr std::size_t kChunk = 1 << 20;

}  // namespace

int copyContents(int in, int out) {
    // Left unfilled: zeroing a megabyte for every small picture or page cost more than copying it.
    const std::unique_ptr<char[]> buffer(new char[kChunk]);
    for (;;) {
        // Copies of whole books take seconds; an interrupted process stops within one chunk.
        if (interrupted()) return EINTR;
        const ssize_t n = ::read(in, buffer.get(), kChunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return 0;
        if (!writeAll(out, buffer.get(), static_cast<std::size_t>(n))) return errno;
    }
}

int copyFile(const std::string& source, const std::string& target, mode_t mode) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come; for the regular
    // files that are copied the flag changes nothing.
    FileDescriptor from(::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!from.valid()) return errno;
    struct stat status;
    if (::fstat(from.get(), &status) != 0) return errno;
    if (!S_ISREG(status.st_mode)) return EINVAL;
    FileDescriptor to(::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
    if (!to.valid()) return errno;
    int error = copyContents(from.get(), to.get());
    if (!to.close() && error == 0) error = errno;
    if (error != 0) ::unlink(target.c_str());
    return error;
}

}  // namespace platform
