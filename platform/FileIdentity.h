#pragma once
// Which file a path names, whatever its spelling: the device and inode behind the path.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>

namespace platform {

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    // Size and change time tell a file apart from a later one that reuses a freed inode.
    off_t size = 0;
    long long changedNanoseconds = 0;

    // The same file: device and inode alike.
    bool sameFile(const FileIdentity& other) const {
        return device == other.device && inode == other.inode;
    }
    // The same file, and unchanged since this identity was taken.
    bool sameContent(const FileIdentity& other) const {
        return sameFile(other) && size == other.size && changedNanoseconds == other.changedNanoseconds;
    }
    bool operator<(const FileIdentity& other) const {
        return device != other.device ? device < other.device : inode < other.inode;
    }
};

// Hashes an identity by its file (device and inode), and tells identities of the same file
// alike: for unordered containers of files.
struct FileIdentityHash {
    std::size_t operator()(const FileIdentity& identity) const noexcept {
        return std::hash<unsigned long long>()(static_cast<unsigned long long>(identity.inode) * 31u +
                                               static_cast<unsigned long long>(identity.device));
    }
};
struct SameFile {
    bool operator()(const FileIdentity& a, const FileIdentity& b) const noexcept { return a.sameFile(b); }
};

// The identity of the regular file at `path` (symbolic links followed); none for a path that
// names nothing, a folder or anything else that is not a regular file.
std::optional<FileIdentity> regularFileIdentity(const std::u16string& path);

// The path made absolute against the working folder, with "." and ".." resolved and repeated
// "/" collapsed, as text: symbolic links stay as they are.
std::string lexicallyAbsolute(const std::string& path);
std::u16string lexicallyAbsolute(const std::u16string& path);

// The path with every symbolic link, "." and ".." resolved by the file system, as the system
// reads it when it opens the path; the lexically absolute path when it names nothing.
std::u16string resolvedPath(const std::u16string& path);

}  // namespace platform
