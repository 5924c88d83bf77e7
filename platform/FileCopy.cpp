// Copying files by plain reads and writes, holes kept.
#include "platform/FileCopy.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <memory>
#include <utility>

#include "platform/FileDescriptor.h"
#include "platform/Interruption.h"

namespace platform {

namespace {

constexpr std::size_t kChunk = 1 << 20;

// A buffer of kChunk bytes, left unfilled: zeroing a megabyte for every small picture or page
// cost more than copying it.
using Buffer = std::unique_ptr<char[]>;

// Copies from the current offset of `in` to its end, or to `end` when it is not negative.
int copyRange(int in, int out, const Buffer& buffer, off_t end) {
    off_t offset = ::lseek(in, 0, SEEK_CUR);
    for (;;) {
        // Copies of whole books take seconds; an interrupted process stops within one chunk.
        if (interrupted()) return EINTR;
        std::size_t want = kChunk;
        if (end >= 0) {
            if (offset >= end) return 0;
            want = static_cast<std::size_t>(std::min<off_t>(end - offset, static_cast<off_t>(want)));
        }
        const ssize_t n = ::read(in, buffer.get(), want);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return 0;
        if (!writeAll(out, buffer.get(), static_cast<std::size_t>(n))) return errno;
        offset += n;
    }
}

}  // namespace

int copyContents(int in, int out) {
    const Buffer buffer(new char[kChunk]);
    struct stat status;
    off_t offset = ::lseek(in, 0, SEEK_CUR);
    if (::fstat(in, &status) != 0 || !S_ISREG(status.st_mode) || offset < 0) return copyRange(in, out, buffer, -1);
    // Only the parts that hold data are read; the target skips over the holes between them.
    for (;;) {
        const off_t data = ::lseek(in, offset, SEEK_DATA);
        if (data < 0) {
            if (errno == ENXIO) break;  // nothing but a hole up to the end
            // A file system that cannot tell holes: everything is data.
            if (::lseek(in, offset, SEEK_SET) < 0) return errno;
            return copyRange(in, out, buffer, -1);
        }
        const off_t hole = ::lseek(in, data, SEEK_HOLE);
        if (hole < 0 || ::lseek(in, data, SEEK_SET) < 0 || ::lseek(out, data, SEEK_SET) < 0) return errno;
        if (const int error = copyRange(in, out, buffer, hole)) return error;
        offset = hole;
    }
    if (interrupted()) return EINTR;
    // A hole at the end has no data to write: the size says where the file ends.
    const off_t size = ::lseek(in, 0, SEEK_END);
    if (size < 0 || ::ftruncate(out, size) != 0) return errno;
    return 0;
}

int openCopySource(const std::string& source, std::uint64_t maxBytes, FileDescriptor& opened) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come; for the regular
    // files that are copied the flag changes nothing.
    FileDescriptor from(::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!from.valid()) return errno;
    struct stat status;
    if (::fstat(from.get(), &status) != 0) return errno;
    if (!S_ISREG(status.st_mode)) return EINVAL;
    if (static_cast<std::uint64_t>(status.st_size) > maxBytes) return EFBIG;
    opened = std::move(from);
    return 0;
}

int copyOpenFile(int source, const std::string& target, mode_t mode) {
    FileDescriptor to(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode & 0777));
    if (!to.valid()) return errno;
    int error = ::fchmod(to.get(), mode) == 0 ? 0 : errno;
    if (error == 0) error = copyContents(source, to.get());
    if (!to.close() && error == 0) error = errno;
    if (error != 0) ::unlink(target.c_str());
    return error;
}

int copyFile(const std::string& source, const std::string& target, const CopyOptions& options) {
    FileDescriptor from;
    if (const int error = openCopySource(source, options.maxBytes, from)) return error;
    return copyOpenFile(from.get(), target, options.mode);
}

}  // namespace platform
