#pragma once
// The host's named cancellation event, as a POSIX named semaphore "/" + eventName(pid).
// Set means a positive count.
#include <string>
#include <sys/types.h>

namespace platform {

// "Local\PIXMERGE_CANCELED_EVENT_" + decimal pid.
std::string cancelEventName(pid_t pid);
std::string cancelSemaphoreName(pid_t pid);

// Host side: create (count 0) and remove the semaphore of a process, signal it.
bool createCancelEvent(pid_t pid);
void removeCancelEvent(pid_t pid);
bool signalCancelEvent(pid_t pid);

// Plug-in side: opens without creating; when a count can be taken without blocking, drains it
// to zero and answers true. A missing semaphore answers false.
bool consumeCancelEvent(pid_t pid);

// The current count, or -1 when the semaphore does not exist (for tests and diagnostics).
int cancelEventCount(pid_t pid);

}  // namespace platform
