#pragma once
// A scratch file without a name: nobody lists it, and it goes when it is closed, whatever ends
// the process.
#include <string>

#include "platform/FileDescriptor.h"

namespace platform {

// A new file on the file system of `folder`, open for reading and writing, the owner's only,
// with no name in any folder. Invalid (errno set) when none can be made.
FileDescriptor anonymousFile(const std::string& folder);

}  // namespace platform
