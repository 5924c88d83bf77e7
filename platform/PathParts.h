#pragma once
// The folder and the file-name parts of a "/"-separated path.
#include <string>

namespace platform {

// The part before the last "/": "." when there is none, "/" for a file in the root folder.
std::string folderOf(const std::string& path);
std::u16string folderOf(const std::u16string& path);

// The part after the last "/"; the whole path when there is none.
std::string fileNameOf(const std::string& path);
std::u16string fileNameOf(const std::u16string& path);

}  // namespace platform
