#pragma once
// A full file system for the length of a scope, through platform's write seam: no mount, no root.
#include <cstddef>
#include <string>

#include "platform/WriteFault.h"

namespace testsupport {

// Writes to the files under `folder` fail with ENOSPC once `bytesLeft` more bytes went there
// (see platform/WriteFault.h); the seam is off again when this ends.
class ScopedFullDisk {
public:
    explicit ScopedFullDisk(const std::string& folder, std::size_t bytesLeft = 0) {
        platform::failWritesUnder(folder, bytesLeft);
    }
    ~ScopedFullDisk() { platform::clearWriteFault(); }
    ScopedFullDisk(const ScopedFullDisk&) = delete;
    ScopedFullDisk& operator=(const ScopedFullDisk&) = delete;
};

}  // namespace testsupport
