#include "platform/CancelEvent.h"

#include <fcntl.h>
#include <semaphore.h>

namespace platform {

std::string cancelEventName(pid_t pid) {
    return "Local\\PIXMERGE_CANCELED_EVENT_" + std::to_string(static_cast<long long>(pid));
}

std::string cancelSemaphoreName(pid_t pid) { return "/" + cancelEventName(pid); }

namespace {

// Closes the semaphore handle on every path.
class SemaphoreHandle {
public:
    explicit SemaphoreHandle(sem_t* sem) : sem_(sem) {}
    ~SemaphoreHandle() {
        if (sem_ != SEM_FAILED) sem_close(sem_);
    }
    SemaphoreHandle(const SemaphoreHandle&) = delete;
    SemaphoreHandle& operator=(const SemaphoreHandle&) = delete;
    explicit operator bool() const { return sem_ != SEM_FAILED; }
    sem_t* get() const { return sem_; }

private:
    sem_t* sem_;
};

}  // namespace

bool createCancelEvent(pid_t pid) {
    SemaphoreHandle sem(sem_open(cancelSemaphoreName(pid).c_str(), O_CREAT, 0600, 0));
    return static_cast<bool>(sem);
}

void removeCancelEvent(pid_t pid) { sem_unlink(cancelSemaphoreName(pid).c_str()); }

bool signalCancelEvent(pid_t pid) {
    SemaphoreHandle sem(sem_open(cancelSemaphoreName(pid).c_str(), 0));
    return sem && sem_post(sem.get()) == 0;
}

bool consumeCancelEvent(pid_t pid) {
    SemaphoreHandle sem(sem_open(cancelSemaphoreName(pid).c_str(), 0));
    if (!sem || sem_trywait(sem.get()) != 0) return false;
    while (sem_trywait(sem.get()) == 0) {
    }
    return true;
}

int cancelEventCount(pid_t pid) {
    SemaphoreHandle sem(sem_open(cancelSemaphoreName(pid).c_str(), 0));
    int value = -1;
    if (!sem || sem_getvalue(sem.get(), &value) != 0) return -1;
    return value;
}

}  // namespace platform
