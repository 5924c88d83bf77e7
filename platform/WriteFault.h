#pragma once
// A seam for fault tests: makes writeAll fail as a full file system would, without a mount.
#include <cerrno>
#include <cstddef>
#include <string>

namespace platform {

// Off unless a test turns it on. While on, writeAll lets `bytesLeft` more bytes through to the
// files under `folder` (itself, or anything below it, named after symbolic links are resolved)
// and then fails every write there that does not fit, writing nothing of it, with errno set to
// `error`. Files elsewhere are written as usual. Process-wide: the threads of the code under
// test see it too.
void failWritesUnder(const std::string& folder, std::size_t bytesLeft = 0, int error = ENOSPC);

// Turns the seam off again.
void clearWriteFault();

// What writeAll asks before it writes `size` bytes to `fd`: 0, or the errno the write must
// fail with. Without a fault set this is one atomic load.
int injectedWriteError(int fd, std::size_t size);

}  // namespace platform
