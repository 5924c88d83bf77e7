#pragma once
// An open file descriptor that closes itself, and whole writes to a descriptor.
#include <cstddef>

namespace platform {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor() { close(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Gives the descriptor up without closing it.
    int release();
    // Closes now; false when the close reported an error (data that never reached the file).
    bool close();

private:
    int fd_;
};

// Writes all `size` bytes, going on after interrupted and partial writes. False (errno set)
// when a write fails. Every write of a file's contents goes through here, so the fault seam of
// WriteFault.h (for tests) sits here too.
bool writeAll(int fd, const void* data, std::size_t size);

}  // namespace platform
