// The user's temporary directory and unique names inside it.
#include "platform/TempPath.h"

#include <boost/filesystem/operations.hpp>
#include <cstdlib>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Strings.h"

namespace platform {

namespace {

constexpr mode_t kPrivateFolderMode = 0700;

}  // namespace

std::u16string userTempDirectory() {
    const char* dir = std::getenv("TMPDIR");
    std::string path = (dir && *dir) ? dir : "/tmp";
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return fromUtf8(path);
}

std::u16string randomName(const std::u16string& pattern) {
    thread_local std::mt19937_64 generator{std::random_device{}()};
    static const char16_t digits[] = u"0123456789abcdef";
    std::u16string name = pattern;
    for (auto& c : name)
        if (c == u'%') c = digits[generator() & 0xF];
    return name;
}

std::u16string uniqueTempPath(const std::u16string& pattern) {
    return userTempDirectory() + u"/" + randomName(pattern);
}

std::u16string tempFilePath() { return uniqueTempPath(u"epubConverter_%%%%%%%%.tmp"); }

bool createNewDirectory(const std::u16string& path) {
    namespace fs = boost::filesystem;
    std::string narrow = toUtf8(path);
    while (narrow.size() > 1 && narrow.back() == '/') narrow.pop_back();
    if (narrow.empty()) return false;
    const fs::path target(narrow);
    boost::system::error_code error;
    fs::path firstMissing;
    for (fs::path p = target.parent_path(); !p.empty(); p = p.parent_path()) {
        if (fs::status(p, error).type() != fs::file_not_found) break;
        firstMissing = p;
    }
    // The folder itself is the owner's only from the start (the umask can take away no more) and
    // exactly so afterwards; its parents are what the umask makes them.
    const fs::path parent = target.parent_path();
    if ((parent.empty() || fs::is_directory(parent, error) || fs::create_directories(parent, error)) &&
        ::mkdir(narrow.c_str(), kPrivateFolderMode) == 0) {
        if (::chmod(narrow.c_str(), kPrivateFolderMode) == 0) return true;
        ::rmdir(narrow.c_str());
    }
    // rmdir takes away only empty directories: nothing that was there before, nor anything
    // another process has put into a parent in the meantime.
    if (!firstMissing.empty())
        for (fs::path p = target.parent_path();; p = p.parent_path()) {
            ::rmdir(p.c_str());
            if (p == firstMissing) break;
        }
    return false;
}

}  // namespace platform
