// Inter-process locks known by name, as mapped POSIX semaphores.
#include "platform/NamedLock.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "platform/FileDescriptor.h"

namespace platform {

namespace {

// Where and under which name glibc's sem_open keeps the semaphore "/name".
std::string semaphorePath(const std::string& name) { return "/dev/shm/sem." + name; }

[[noreturn]] void fail(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

// As sem_open does: the semaphore is written whole into a file of another name, which is then
// linked under its own, so no process ever opens a half-written one. -1 with errno EEXIST when
// another process made it first.
int createSemaphoreFile(const std::string& path) {
    std::string temporary = "/dev/shm/sem.XXXXXX";
    const int fd = ::mkstemp(&temporary[0]);
    if (fd < 0) return -1;
    sem_t initial;
    std::memset(&initial, 0, sizeof initial);
    bool ready = ::sem_init(&initial, 1, 1) == 0 && writeAll(fd, &initial, sizeof initial);
    if (ready && ::link(temporary.c_str(), path.c_str()) != 0) ready = false;
    const int saved = errno;
    ::unlink(temporary.c_str());
    if (ready) return fd;
    ::close(fd);
    errno = saved;
    return -1;
}

}  // namespace

NamedLock::NamedLock(const std::string& name) : sem_(nullptr) {
    if (name.empty() || name.find('/') != std::string::npos) {
        errno = EINVAL;
        fail("NamedLock: invalid name");
    }
    const std::string path = semaphorePath(name);
    int fd = -1;
    // Another process can make or remove the name between the two steps; a few turns settle it.
    for (int attempt = 0; fd < 0 && attempt < 8; ++attempt) {
        fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd >= 0 || errno != ENOENT) break;
        fd = createSemaphoreFile(path);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) fail("NamedLock: open");
    const FileDescriptor file(fd);
    struct stat info;
    if (::fstat(fd, &info) != 0) fail("NamedLock: stat");
    if (info.st_size < static_cast<off_t>(sizeof(sem_t))) {
        errno = EINVAL;
        fail("NamedLock: not a semaphore");
    }
    void* mapping = ::mmap(nullptr, sizeof(sem_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapping == MAP_FAILED) fail("NamedLock: mmap");
    sem_ = static_cast<sem_t*>(mapping);
}

NamedLock::~NamedLock() { ::munmap(sem_, sizeof(sem_t)); }

bool NamedLock::tryLockFor(std::chrono::milliseconds timeout) {
    if (timeout.count() < 0) timeout = std::chrono::milliseconds(0);
    timespec deadline;
    ::clock_gettime(CLOCK_MONOTONIC, &deadline);
    const long long total = deadline.tv_nsec + (timeout.count() % 1000) * 1000000LL;
    deadline.tv_sec += static_cast<time_t>(timeout.count() / 1000 + total / 1000000000LL);
    deadline.tv_nsec = static_cast<long>(total % 1000000000LL);
    for (;;) {
        if (::sem_clockwait(sem_, CLOCK_MONOTONIC, &deadline) == 0) return true;
        if (errno != EINTR) return false;
    }
}

void NamedLock::unlock() { ::sem_post(sem_); }

void NamedLock::remove(const std::string& name) {
    if (!name.empty() && name.find('/') == std::string::npos) ::unlink(semaphorePath(name).c_str());
}

}  // namespace platform
