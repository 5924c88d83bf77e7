// A seam for fault tests: makes writeAll fail as a full file system would, without a mount.
#include "platform/WriteFault.h"

#include <atomic>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <unistd.h>

#include "platform/Decimal.h"

namespace platform {

namespace {

struct Fault {
    std::string folder;  // resolved, without a trailing slash
    std::size_t bytesLeft = 0;
    int error = 0;
};

std::atomic<bool> faultSet{false};
std::mutex faultMutex;
Fault fault;

// The path the descriptor was opened under, as the kernel names it; "" when unknown.
std::string pathOf(int fd) {
    char path[PATH_MAX];
    const std::string link = "/proc/self/fd/" + decimal(static_cast<unsigned long long>(fd));
    const ssize_t length = ::readlink(link.c_str(), path, sizeof path);
    return length > 0 && static_cast<std::size_t>(length) < sizeof path ? std::string(path, length) : std::string();
}

bool isUnder(const std::string& path, const std::string& folder) {
    return path.compare(0, folder.size(), folder) == 0 &&
           (path.size() == folder.size() || path[folder.size()] == '/' || folder == "/");
}

}  // namespace

void failWritesUnder(const std::string& folder, std::size_t bytesLeft, int error) {
    char resolved[PATH_MAX];
    std::string name = ::realpath(folder.c_str(), resolved) ? std::string(resolved) : folder;
    while (name.size() > 1 && name.back() == '/') name.pop_back();
    std::lock_guard<std::mutex> guard(faultMutex);
    fault = Fault{std::move(name), bytesLeft, error};
    faultSet.store(true);
}

void clearWriteFault() {
    std::lock_guard<std::mutex> guard(faultMutex);
    faultSet.store(false);
    fault = Fault{};
}

int injectedWriteError(int fd, std::size_t size) {
    if (!faultSet.load()) return 0;
    const std::string path = pathOf(fd);
    std::lock_guard<std::mutex> guard(faultMutex);
    if (!faultSet.load() || !isUnder(path, fault.folder)) return 0;
    if (size > fault.bytesLeft) return fault.error;
    fault.bytesLeft -= size;
    return 0;
}

}  // namespace platform
