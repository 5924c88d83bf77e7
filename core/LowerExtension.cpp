// The extension of a path's file name, in lower case.
#include "core/LowerExtension.h"

#include <boost/filesystem/path.hpp>

#include "platform/Strings.h"

namespace epub {

std::string lowerExtension(const std::u16string& path) {
    const std::string extension =
        boost::filesystem::path(platform::toUtf8(path)).filename().extension().string();
    if (extension.size() <= 1) return {};
    return platform::asciiLower(extension.substr(1));
}

}  // namespace epub
