#pragma once
// Which local files a document's references may bring in: regular files under the folders it
// was given, looked at after every symbolic link is resolved, never on the kernel's own file
// systems (/proc, /sys and the like).
#include <string>
#include <vector>

namespace platform {

class FileReach {
public:
    enum class Verdict {
        Reached,     // `path` is the file to read
        Missing,     // no such file (a dangling link included)
        Folder,
        NotRegular,  // a FIFO, a device, a socket
        SystemFile,  // a file of the kernel's, such as /proc/self/environ
        Outside,     // under none of the folders
        Unreadable,
    };
    struct Result {
        Verdict verdict;
        std::string path;  // the file with every link resolved, when reached
    };

    // `roots` are folders; each is taken with its links resolved, and one that names no folder
    // reaches nothing.
    explicit FileReach(const std::vector<std::string>& roots);

    Result reach(const std::string& path) const;

private:
    std::vector<std::string> roots_;
};

}  // namespace platform
