// Writing a file beside its target and renaming it over the target.
#include "platform/ReplaceFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileDescriptor.h"
#include "platform/PathParts.h"
#include "platform/Strings.h"
#include "platform/TempPath.h"

namespace platform {

namespace {

// Random names collide only when another writer uses the same pattern at once.
constexpr int kNameAttempts = 16;

// The file beside the target; unlinked unless it was renamed into place.
class PendingFile {
public:
    PendingFile() = default;
    ~PendingFile() {
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    void hold(std::string path) { path_ = std::move(path); }
    const std::string& path() const { return path_; }
    void commit() { path_.clear(); }

private:
    std::string path_;
};

}  // namespace

bool replaceFile(const std::string& target, const std::function<bool(int fd)>& fill,
                 const ReplaceOptions& options) {
    if (target.empty()) {
        errno = EINVAL;
        return false;
    }
    const std::string folder = folderOf(target);
    FileDescriptor file;
    PendingFile pending;
    for (int attempt = 0; attempt < kNameAttempts && !file.valid(); ++attempt) {
        const std::string candidate = folder + "/" + toUtf8(randomName(fromUtf8(options.namePattern)));
        file = FileDescriptor(::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, options.mode));
        if (file.valid()) pending.hold(candidate);
        else if (errno != EEXIST) return false;
    }
    if (!file.valid()) return false;
    if (::fchmod(file.get(), options.mode) != 0 || !fill(file.get())) return false;
    if (options.sync && ::fsync(file.get()) != 0) return false;
    if (!file.close()) return false;
    if (::rename(pending.path().c_str(), target.c_str()) != 0) return false;
    pending.commit();
    return true;
}

}  // namespace platform
