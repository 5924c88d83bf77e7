// The folder and the file-name parts of a "/"-separated path.
#include "platform/PathParts.h"

namespace platform {

namespace {

template <typename S>
S folderPart(const S& path) {
    const auto slash = path.find_last_of(typename S::value_type('/'));
    if (slash == S::npos) return S(1, typename S::value_type('.'));
    if (slash == 0) return S(1, typename S::value_type('/'));
    return path.substr(0, slash);
}

template <typename S>
S namePart(const S& path) {
    const auto slash = path.find_last_of(typename S::value_type('/'));
    return slash == S::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string folderOf(const std::string& path) { return folderPart(path); }
std::u16string folderOf(const std::u16string& path) { return folderPart(path); }
std::string fileNameOf(const std::string& path) { return namePart(path); }
std::u16string fileNameOf(const std::u16string& path) { return namePart(path); }

}  // namespace platform
