#pragma once
// The host's named cancellation event, as a POSIX named semaphore "/" + eventName(pid).
// Set means a positive count. Only an event of this process's user counts: one that another
// user made under the name is never opened, signalled or reset. A host whose name another user
// took makes its event under a name of its own that both sides find from the process id:
// cancelEventName(pid) + "." + the user's id, or, should that be taken too, that name + "." and
// eight random hexadecimal digits, the only one of this user.
#include <memory>
#include <string>
#include <sys/types.h>

#include <semaphore.h>

namespace platform {

class SemaphoreFile;
enum class SemaphoreOwner;

// "Local\PIXMERGE_CANCELED_EVENT_" + decimal pid.
std::string cancelEventName(pid_t pid);
std::string cancelSemaphoreName(pid_t pid);
// The name the event of process `pid` has for this user: cancelEventName(pid) unless another
// user took it (see above). Names an event that may not exist.
std::string ownCancelEventName(pid_t pid);

// An open handle on the existing event of a process; it never creates the event. Closed when
// the handle goes.
class CancelEvent {
public:
    explicit CancelEvent(pid_t pid);
    ~CancelEvent();
    CancelEvent(const CancelEvent&) = delete;
    CancelEvent& operator=(const CancelEvent&) = delete;

    // The name the event has: ownCancelEventName(pid) when it was made.
    const std::string& name() const;
    // False when no such event of this user exists (or it cannot be opened).
    bool isOpen() const;
    // True when another user's event has the name cancelEventName(pid); this user's event, if
    // there is one, has a name of its own then.
    bool isForeign() const;
    // The zero-timeout wait: takes one count when there is one, without blocking.
    bool tryTake();
    // Leaves the event non-signalled: drains whatever count is left.
    void reset();
    bool signal();
    // The current count, or -1 when the event is not open.
    int count() const;

private:
    CancelEvent(pid_t pid, SemaphoreOwner primaryOwner);

    std::string name_;
    std::unique_ptr<SemaphoreFile> file_;
    bool foreign_ = false;
};

// How making the host's own event at start ended.
enum class OwnEventCreation {
    Created,   // made fresh, not signalled; a stale one of this user was removed first
    Aside,     // another user's event has the name; ours was made under a name of its own
    Failed,    // errno tells why
};

// Host side: makes the event of a process exclusively, count 0, after removing a stale one of
// this user (a process of the same id that ended without removing its own). `name`, when given,
// receives the name it was made under.
OwnEventCreation createOwnCancelEvent(pid_t pid, std::string* name = nullptr);
// Opens the event, creating it (count 0) when there is none; false for another user's.
bool createCancelEvent(pid_t pid);
// Removes the event when it is this user's.
void removeCancelEvent(pid_t pid);
bool signalCancelEvent(pid_t pid);

// Opens without creating; when a count can be taken without blocking, drains it to zero and
// answers true. A missing or foreign semaphore answers false.
bool consumeCancelEvent(pid_t pid);

// The current count, or -1 when the semaphore does not exist (for tests and diagnostics).
int cancelEventCount(pid_t pid);

}  // namespace platform
