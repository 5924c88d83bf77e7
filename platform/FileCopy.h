#pragma once
// Copying files by plain reads and writes: works across file systems (where the kernel's
// in-place copy refuses), keeps the holes of a sparse file, and does not force the data to the
// disk unless the caller asks.
#include <sys/types.h>

#include <cstdint>
#include <limits>
#include <string>

#include "platform/FileDescriptor.h"

namespace platform {

// Copies everything that can still be read from `in` (from its current offset) to `out`, a new
// file open for writing. The holes of a sparse regular file stay holes: a file of 10 GB that
// holds nothing costs neither the time nor the disk of 10 GB. Returns 0, or the errno of the
// read or write that failed; EINTR when the process was interrupted (platform/Interruption.h).
int copyContents(int in, int out);

struct CopyOptions {
    // The target's permissions, exactly: the umask takes nothing away.
    mode_t mode = 0600;
    // A larger source is refused (EFBIG) before anything is read.
    std::uint64_t maxBytes = std::numeric_limits<std::uint64_t>::max();
};

// Copies the regular file `source` onto `target`, which is made new (EEXIST when the name is
// taken, whatever is there: a link is never followed). Returns 0, or the errno of the step that
// failed (EINVAL when `source` is not a regular file); a target that was written in part is
// removed then.
int copyFile(const std::string& source, const std::string& target, const CopyOptions& options = {});

// The two steps of copyFile, for a caller that reads the source before it decides whether and
// where to copy it. Opens the regular file `source` into `opened`; returns 0, or the errno of the
// step that failed (EINVAL when it is no regular file, EFBIG when it is larger than `maxBytes`).
// Reading it with readAt (platform/RegularFile.h) leaves it at its start for the copy.
int openCopySource(const std::string& source, std::uint64_t maxBytes, FileDescriptor& opened);

// Copies `source`, from its current offset, onto `target` as copyFile does.
int copyOpenFile(int source, const std::string& target, mode_t mode);

}  // namespace platform
