#pragma once
// A seam for fault tests: makes writeAll fail as a full file system would, without a mount.
#include <cerrno>
#include <cstddef>
#include <string>

namespace platform {

// Off unless a test turns it on. While on, writeAll lets `bytesLeft` more bytes through to the
// files anywhere below `folder` (compared by their real paths, symbolic links resolved), and
// fails every later write there that does not fit with errno `error`, writing nothing of it;
// space is not given back when files are removed. Files elsewhere are written as usual.
// Process-wide, so the threads of the code under test see it too. Nothing outside the tests
// turns it on, and the plug-in does not export it.
void failWritesUnder(const std::string& folder, std::size_t bytesLeft = 0, int error = ENOSPC);

// Turns the seam off again.
void clearWriteFault();

// What writeAll asks before it writes `size` bytes to `fd`: 0, or the errno the write must
// fail with. Without a fault set this is one atomic load.
int injectedWriteError(int fd, std::size_t size);

}  // namespace platform
