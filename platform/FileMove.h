#pragma once
// Moving a finished file into place without ever losing what was there before.
#include <string>

namespace platform {

// Moves `from` onto `to`, replacing an existing file atomically (rename). Across file systems
// the file is first copied into a temporary file in the folder of `to`, which is then renamed
// over `to`. A replaced file's permissions stay those of `to`; a new `to` gets those of `from`.
// On failure `to` is unchanged and no temporary file remains; `from` stays.
bool moveReplacing(const std::u16string& to, const std::u16string& from);

// The cross-file-system half of moveReplacing: copies `from` into a temporary file in the folder
// of `to` and renames it over `to`. `from` stays. Same guarantees on failure.
bool copyReplacing(const std::u16string& to, const std::u16string& from);

// Deletes the file if it exists; errors are ignored.
void removeIfExists(const std::u16string& path);

}  // namespace platform
