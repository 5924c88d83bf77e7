// Named inter-process locks on POSIX semaphores, mapped only while held.
#include "platform/NamedLock.h"

#include <cerrno>
#include <ctime>
#include <system_error>

#include "platform/SemaphoreFile.h"

namespace platform {

namespace {

// Another process can make or remove the name between looking and making; a few turns settle it.
constexpr int kCreationAttempts = 8;

[[noreturn]] void fail(int error, const char* what) { throw std::system_error(error, std::generic_category(), what); }

// How a lock came to be there.
enum class LockSource { Made, Found, None };

// Makes the free lock `name` unless this user has it already. None (errno set) when it cannot be
// had, EPERM when it is another user's.
LockSource ensureLock(const std::string& name) {
    for (int attempt = 0; attempt < kCreationAttempts; ++attempt) {
        switch (SemaphoreFile::ownerOf(name)) {
            case SemaphoreOwner::Ours:
                return LockSource::Found;
            case SemaphoreOwner::Foreign:
                errno = EPERM;
                return LockSource::None;
            case SemaphoreOwner::Missing:
                switch (SemaphoreFile::create(name, 1)) {
                    // Written whole by this process before it got the name: nothing to look at.
                    case SemaphoreCreation::Created: return LockSource::Made;
                    case SemaphoreCreation::Failed: return LockSource::None;
                    case SemaphoreCreation::Exists: break;
                }
                break;
        }
    }
    errno = EAGAIN;
    return LockSource::None;
}

}  // namespace

NamedLock::NamedLock(const std::string& name) : name_(name) {
    if (name.empty() || name.find('/') != std::string::npos) fail(EINVAL, "NamedLock: invalid name");
    const LockSource source = ensureLock(name);
    if (source == LockSource::None) fail(errno, "NamedLock: open");
    // One found must be usable now, not only at the first tryLock.
    if (source == LockSource::Found && !SemaphoreFile(name).get()) fail(errno ? errno : EINVAL, "NamedLock: not a semaphore");
}

NamedLock::~NamedLock() = default;

bool NamedLock::tryLockFor(std::chrono::milliseconds timeout) {
    // A name removed meanwhile is a free lock, as sem_open(O_CREAT) would see it.
    if (ensureLock(name_) == LockSource::None) return false;
    auto mapped = std::make_unique<SemaphoreFile>(name_);
    if (!mapped->get()) return false;
    if (timeout.count() < 0) timeout = std::chrono::milliseconds(0);
    timespec deadline;
    ::clock_gettime(CLOCK_MONOTONIC, &deadline);
    const long long total = deadline.tv_nsec + (timeout.count() % 1000) * 1000000LL;
    deadline.tv_sec += static_cast<time_t>(timeout.count() / 1000 + total / 1000000000LL);
    deadline.tv_nsec = static_cast<long>(total % 1000000000LL);
    for (;;) {
        if (::sem_clockwait(mapped->get(), CLOCK_MONOTONIC, &deadline) == 0) break;
        if (errno != EINTR) return false;
    }
    // Only the holder writes the member, and the semaphore orders it between holders.
    held_ = std::move(mapped);
    return true;
}

void NamedLock::unlock() {
    std::unique_ptr<SemaphoreFile> mapped = std::move(held_);
    if (mapped) ::sem_post(mapped->get());
}

void NamedLock::remove(const std::string& name) {
    if (!name.empty() && name.find('/') == std::string::npos) SemaphoreFile::remove(name);
}

}  // namespace platform
