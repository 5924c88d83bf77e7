#pragma once
// Folder listing in the order the original platform's file system yields it: names compared by
// their upper-case forms (ASCII letters folded; ties broken by the exact name), so the same tree
// always lists alike.
#include <string>
#include <vector>

namespace platform {

struct DirectoryEntry {
    enum class Type { Folder, File, Other };
    std::u16string path;  // folder + "/" + name
    std::u16string name;
    Type type;
};

// The entries of `folder` without "." and "..". Throws boost::filesystem::filesystem_error
// when the folder cannot be read.
std::vector<DirectoryEntry> listDirectory(const std::u16string& folder);

}  // namespace platform
