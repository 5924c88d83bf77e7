#pragma once
// Opening a file for reading only when it is a regular file, never waiting on a FIFO.
#include <sys/stat.h>

#include <string>

#include "platform/FileDescriptor.h"

namespace platform {

// The file opened for reading; an invalid descriptor (errno set, EINVAL for a FIFO, folder or
// device) when it cannot be opened or is no regular file. Opening a FIFO does not wait for a
// writer.
FileDescriptor openRegularFile(const std::string& path);
// The same, with the file's status as the open took it, in `status`, when it is opened.
FileDescriptor openRegularFile(const std::string& path, struct stat& status);

// Reads up to `size` bytes at `offset`, going on after interrupted and partial reads; the count
// read, less than `size` only at the end of the file or on an error.
std::size_t readAt(int fd, unsigned long long offset, void* data, std::size_t size);

}  // namespace platform
