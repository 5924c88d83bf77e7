// Which local files a document's references may bring in: regular files under the folders it
// was given, looked at after every symbolic link is resolved, never on the kernel's own file
// systems (/proc, /sys and the like).
#include "platform/FileReach.h"

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

namespace platform {

namespace {

// File systems whose "files" are the kernel's view of processes and devices: their bytes are
// the environment, memory and settings of whoever reads them, not documents.
constexpr unsigned long kKernelFileSystems[] = {
    PROC_SUPER_MAGIC,   SYSFS_MAGIC,    DEBUGFS_MAGIC,   SECURITYFS_MAGIC, CGROUP_SUPER_MAGIC,
    CGROUP2_SUPER_MAGIC, TRACEFS_MAGIC, BPF_FS_MAGIC,    EFIVARFS_MAGIC,   PSTOREFS_MAGIC,
};

std::string realPath(const std::string& path) {
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : std::string();
}

bool isUnder(const std::string& path, const std::string& root) {
    if (root == "/") return true;
    return path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/';
}

bool onKernelFileSystem(const std::string& path) {
    struct statfs system {};
    if (::statfs(path.c_str(), &system) != 0) return true;  // unknown: not taken for a document
    for (unsigned long magic : kKernelFileSystems)
        if (static_cast<unsigned long>(system.f_type) == magic) return true;
    return false;
}

}  // namespace

FileReach::FileReach(const std::vector<std::string>& roots) {
    for (const std::string& root : roots) {
        struct stat status {};
        const std::string real = root.empty() ? std::string() : realPath(root);
        if (!real.empty() && ::stat(real.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) roots_.push_back(real);
    }
}

FileReach::Result FileReach::reach(const std::string& path) const {
    const std::string real = path.empty() ? std::string() : realPath(path);
    if (real.empty()) return {Verdict::Missing, {}};
    bool inside = false;
    for (const std::string& root : roots_) inside = inside || isUnder(real, root);
    if (!inside) return {Verdict::Outside, {}};
    struct stat status {};
    if (::stat(real.c_str(), &status) != 0) return {Verdict::Missing, {}};
    if (S_ISDIR(status.st_mode)) return {Verdict::Folder, {}};
    if (!S_ISREG(status.st_mode)) return {Verdict::NotRegular, {}};
    if (onKernelFileSystem(real)) return {Verdict::SystemFile, {}};
    if (::access(real.c_str(), R_OK) != 0) return {Verdict::Unreadable, {}};
    return {Verdict::Reached, real};
}

}  // namespace platform
