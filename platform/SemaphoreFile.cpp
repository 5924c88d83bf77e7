// Named semaphores through their files in /dev/shm, with the owner checked before use.
#include "platform/SemaphoreFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileDescriptor.h"

namespace platform {

namespace {

// The folder where glibc keeps named semaphores, and the prefix of their file names.
constexpr char kSemaphoreFolder[] = "/dev/shm/";
constexpr char kSemaphorePrefix[] = "sem.";

SemaphoreOwner ownerBy(const struct stat& info) {
    return info.st_uid == ::geteuid() ? SemaphoreOwner::Ours : SemaphoreOwner::Foreign;
}

}  // namespace

std::string SemaphoreFile::path(const std::string& name) {
    return std::string(kSemaphoreFolder) + kSemaphorePrefix + name;
}

SemaphoreFile::SemaphoreFile(const std::string& name) {
    // O_NOFOLLOW: a link planted under the name is not followed to a file of someone else's.
    FileDescriptor file(::open(path(name).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat info;
    if (!file.valid()) {
        const int error = errno;
        // A file that exists but cannot be opened (mode 0600 of another user, or a link) is
        // told apart from a missing one by its owner.
        if (error != ENOENT && ::lstat(path(name).c_str(), &info) == 0) owner_ = ownerBy(info);
        errno = error;
        return;
    }
    if (::fstat(file.get(), &info) != 0) return;
    owner_ = ownerBy(info);
    if (owner_ != SemaphoreOwner::Ours || !S_ISREG(info.st_mode) ||
        info.st_size < static_cast<off_t>(sizeof(sem_t)))
        return;
    void* mapping = ::mmap(nullptr, sizeof(sem_t), PROT_READ | PROT_WRITE, MAP_SHARED, file.get(), 0);
    if (mapping != MAP_FAILED) sem_ = static_cast<sem_t*>(mapping);
}

SemaphoreFile::~SemaphoreFile() {
    if (sem_) ::munmap(sem_, sizeof(sem_t));
}

SemaphoreCreation SemaphoreFile::create(const std::string& name, unsigned value) {
    std::string temporary = std::string(kSemaphoreFolder) + kSemaphorePrefix + "XXXXXX";
    FileDescriptor file(::mkstemp(&temporary[0]));
    if (!file.valid()) return SemaphoreCreation::Failed;
    sem_t initial;
    std::memset(&initial, 0, sizeof initial);
    bool ready = ::sem_init(&initial, 1, value) == 0 && writeAll(file.get(), &initial, sizeof initial);
    if (ready && ::link(temporary.c_str(), path(name).c_str()) != 0) ready = false;
    const int saved = errno;
    ::unlink(temporary.c_str());
    errno = saved;
    if (ready) return SemaphoreCreation::Created;
    return saved == EEXIST ? SemaphoreCreation::Exists : SemaphoreCreation::Failed;
}

SemaphoreOwner SemaphoreFile::ownerOf(const std::string& name) {
    struct stat info;
    if (::lstat(path(name).c_str(), &info) != 0) return SemaphoreOwner::Missing;
    return ownerBy(info);
}

void SemaphoreFile::remove(const std::string& name) { ::unlink(path(name).c_str()); }

}  // namespace platform
