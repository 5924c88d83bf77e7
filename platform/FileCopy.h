#pragma once
// Copying files by plain reads and writes: works across file systems (where the kernel's
// in-place copy refuses), and does not force the data to the disk unless the caller asks.
#include <string>
#include <sys/types.h>

namespace platform {

// Copies everything that can still be read from `in` to `out`. Returns 0, or the errno of the
// read or write that failed; EINTR when the process was interrupted (platform/Interruption.h).
int copyContents(int in, int out);

// Copies the regular file `source` onto `target`, created with `mode` or truncated. Returns 0,
// or the errno of the step that failed (EINVAL when `source` is not a regular file); a target
// that was written in part is removed then.
int copyFile(const std::string& source, const std::string& target, mode_t mode);

}  // namespace platform
