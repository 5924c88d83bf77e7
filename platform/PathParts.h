#pragma once
// The folder and the file-name parts of a "/"-separated path.
#include <cstddef>
#include <string>

namespace platform {

// The longest file name, in bytes, that the file systems written to take (NAME_MAX).
constexpr std::size_t kMaxFileNameBytes = 255;

// The part before the last "/": "." when there is none, "/" for a file in the root folder.
std::string folderOf(const std::string& path);
std::u16string folderOf(const std::u16string& path);

// The part after the last "/"; the whole path when there is none.
std::string fileNameOf(const std::string& path);
std::u16string fileNameOf(const std::u16string& path);

// `stem` + `suffix` (UTF-8) in at most `maxBytes` bytes: the stem loses its end, never in the
// middle of a character, and the suffix (an extension, a number) stays; a suffix longer than
// half the room is no extension worth keeping, and the whole name is cut instead.
std::string fittedFileName(const std::string& stem, const std::string& suffix,
                           std::size_t maxBytes = kMaxFileNameBytes);

}  // namespace platform
