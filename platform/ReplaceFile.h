#pragma once
// Writing a file beside its target and renaming it over the target, so that a write that breaks
// off part way (a full disk, a crash) leaves the target as it was.
#include <functional>
#include <string>
#include <sys/types.h>

namespace platform {

struct ReplaceOptions {
    // The name of the file written beside the target; each '%' becomes a random hex digit.
    std::string namePattern = ".replace%%%%%%%%.part";
    // Created with exactly this mode, whatever the umask: the files written this way are the
    // owner's until the caller says otherwise.
    mode_t mode = 0600;
    // Forced to the disk before the rename, so that a crash cannot leave a truncated target.
    bool sync = false;
};

// Creates a new file beside `target`, hands its descriptor to `fill`, and renames it over
// `target` when `fill` returns true. False when any step fails (errno says why, where a system
// call failed); the target is then unchanged and the new file removed.
bool replaceFile(const std::string& target, const std::function<bool(int fd)>& fill,
                 const ReplaceOptions& options = {});

}  // namespace platform
