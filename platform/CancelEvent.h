#pragma once
// The host's named cancellation event, as a POSIX named semaphore "/" + eventName(pid).
// Set means a positive count.
#include <string>
#include <sys/types.h>

#include <semaphore.h>

namespace platform {

// "Local\PIXMERGE_CANCELED_EVENT_" + decimal pid.
std::string cancelEventName(pid_t pid);
std::string cancelSemaphoreName(pid_t pid);

// An open handle on the existing event of a process; it never creates the event. Closed when
// the handle goes.
class CancelEvent {
public:
    explicit CancelEvent(pid_t pid);
    ~CancelEvent();
    CancelEvent(const CancelEvent&) = delete;
    CancelEvent& operator=(const CancelEvent&) = delete;

    // False when no such event exists (or it cannot be opened).
    bool isOpen() const { return sem_ != SEM_FAILED; }
    // The zero-timeout wait: takes one count when there is one, without blocking.
    bool tryTake();
    // Leaves the event non-signalled: drains whatever count is left.
    void reset();
    bool signal();
    // The current count, or -1 when the event is not open.
    int count() const;

private:
    sem_t* sem_;
};

// Host side: create (count 0) and remove the semaphore of a process, signal it.
bool createCancelEvent(pid_t pid);
void removeCancelEvent(pid_t pid);
bool signalCancelEvent(pid_t pid);

// Opens without creating; when a count can be taken without blocking, drains it to zero and
// answers true. A missing semaphore answers false.
bool consumeCancelEvent(pid_t pid);

// The current count, or -1 when the semaphore does not exist (for tests and diagnostics).
int cancelEventCount(pid_t pid);

}  // namespace platform
