// A scratch file without a name, which goes when it is closed.
#include "platform/AnonymousFile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

FileDescriptor anonymousFile(const std::string& folder) {
    FileDescriptor file(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (file.valid() || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return file;
    // A file system without unnamed files: the name goes as soon as the file is made.
    std::string name = folder + "/.scratchXXXXXX";
    file = FileDescriptor(::mkostemp(&name[0], O_CLOEXEC));
    if (file.valid()) ::unlink(name.c_str());
    return file;
}

}  // namespace platform
