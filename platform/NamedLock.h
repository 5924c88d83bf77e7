#pragma once
// An inter-process lock known by name: the POSIX named semaphore of that name with a count of
// one, so any process can take it through sem_open(name) as well.
//
// The semaphore's file is mapped only while the lock is held. A book holds a lock for each of
// its files; kept mapped, they ran into the kernel's limit on memory maps at about 32 000
// files, and glibc's own sem_open list made closing them quadratic. The name, and with it the
// lock's meaning for other processes, lasts from construction until remove().
//
// Only a semaphore of this process's user is used: one that another user made under the name
// is never taken, so that user can neither hold nor release the lock for us.
#include <chrono>
#include <memory>
#include <string>

namespace platform {

class SemaphoreFile;

class NamedLock {
public:
    // Makes the lock of that name (free) when there is none, or takes on the existing one of
    // this user. The name follows the rules of sem_open without the leading slash. Raises
    // std::system_error when it cannot, with EPERM when the name is another user's.
    explicit NamedLock(const std::string& name);
    ~NamedLock();
    NamedLock(const NamedLock&) = delete;
    NamedLock& operator=(const NamedLock&) = delete;

    // Waits up to timeout for the lock; false when it stayed taken, or when the name has become
    // another user's.
    bool tryLockFor(std::chrono::milliseconds timeout);
    // Only the holder may unlock.
    void unlock();

    // Removes the name; processes that have the lock open keep it until they close it.
    static void remove(const std::string& name);

private:
    std::string name_;
    std::unique_ptr<SemaphoreFile> held_;  // mapped while the lock is held
};

}  // namespace platform
