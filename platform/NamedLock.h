#pragma once
// An inter-process lock known by name: the POSIX named semaphore of that name with a count of
// one, so any process can take it through sem_open(name) as well.
//
// glibc keeps every semaphore opened with sem_open in one list per process, and sem_close walks
// that list: a book holding thousands of locks took quadratic time to close them. This class
// maps the semaphore's file itself, so each lock costs the same however many are open.
#include <chrono>
#include <string>

#include <semaphore.h>

namespace platform {

class NamedLock {
public:
    // Opens the lock of that name, creating it (free) when there is none. The name follows the
    // rules of sem_open without the leading slash. Raises std::system_error when it cannot.
    explicit NamedLock(const std::string& name);
    ~NamedLock();
    NamedLock(const NamedLock&) = delete;
    NamedLock& operator=(const NamedLock&) = delete;

    // Waits up to timeout for the lock; false when it stayed taken.
    bool tryLockFor(std::chrono::milliseconds timeout);
    // Only the holder may unlock.
    void unlock();

    // Removes the name; processes that have the lock open keep it until they close it.
    static void remove(const std::string& name);

private:
    sem_t* sem_;
};

}  // namespace platform
