// Which file a path names, whatever its spelling: the device and inode behind the path.
#include "platform/FileIdentity.h"

#include <cstdlib>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/Strings.h"

namespace platform {

// Tells what a path names either by asking the file system or by rewriting the path's text. The
// identity comes from one stat call, so its fields describe the same moment. The text rewriting
// never looks at links or at whether the path exists, which lets resolvedPath fall back on it when
// realpath fails.
std::optional<FileIdentity> regularFileIdentity(const std::u16string& path) {
    const std::string narrow = toUtf8(path);
    struct stat status {};
    if (narrow.empty() || ::stat(narrow.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    FileIdentity identity;
    identity.device = status.st_dev;
    identity.inode = status.st_ino;
    identity.size = status.st_size;
    // Seconds and nanoseconds become one count: 2 s and 5 ns give 2000000005.
    identity.changedNanoseconds =
        static_cast<long long>(status.st_ctim.tv_sec) * 1000000000LL + status.st_ctim.tv_nsec;
    return identity;
}

std::string lexicallyAbsolute(const std::string& path) {
    std::string whole = path;
    if (whole.empty() || whole.front() != '/') {
        std::vector<char> buffer(4096);
        if (::getcwd(buffer.data(), buffer.size())) whole = std::string(buffer.data()) + "/" + whole;
    }
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= whole.size()) {
        size_t slash = whole.find('/', start);
        if (slash == std::string::npos) slash = whole.size();
        const std::string part = whole.substr(start, slash - start);
        if (part == "..") {
            // At the root there is nothing to drop: "/a/../../b" gives "/b". A link counts as a
            // plain name, so "/a/link/../b" gives "/a/b" wherever the link leads.
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = slash + 1;
    }
    std::string result;
    for (const auto& part : parts) result += "/" + part;
    return result.empty() ? "/" : result;
}

std::u16string lexicallyAbsolute(const std::u16string& path) { return fromUtf8(lexicallyAbsolute(toUtf8(path))); }

std::u16string resolvedPath(const std::u16string& path) {
    const std::string narrow = toUtf8(path);
    if (!narrow.empty()) {
        // Given a null buffer, realpath allocates the result with malloc, so free has to release
        // it.
        const std::unique_ptr<char, decltype(&std::free)> real(::realpath(narrow.c_str(), nullptr), &std::free);
        if (real) return fromUtf8(real.get());
    }
    return lexicallyAbsolute(path);
}

}  // namespace platform
