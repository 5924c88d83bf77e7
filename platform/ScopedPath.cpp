// A temporary file or folder that is removed when its holder goes, unless committed.
#include "platform/ScopedPath.h"

#include <boost/filesystem/operations.hpp>

#include "platform/Strings.h"

namespace platform {

void ScopedPath::removeNow() noexcept {
    if (path_.empty()) return;
    const std::string narrow = toUtf8(path_);
    path_.clear();
    if (narrow.empty()) return;
    boost::system::error_code ignored;
    boost::filesystem::remove_all(boost::filesystem::path(narrow), ignored);
}

}  // namespace platform
