// The host's named cancellation event, as a POSIX named semaphore "/" + eventName(pid).
#include "platform/CancelEvent.h"

#include <fcntl.h>

#include "platform/Decimal.h"

namespace platform {

std::string cancelEventName(pid_t pid) {
    return "Local\\PIXMERGE_CANCELED_EVENT_" + decimal(static_cast<unsigned long long>(pid));
}

std::string cancelSemaphoreName(pid_t pid) { return "/" + cancelEventName(pid); }

CancelEvent::CancelEvent(pid_t pid) : sem_(sem_open(cancelSemaphoreName(pid).c_str(), 0)) {}

CancelEvent::~CancelEvent() {
    if (isOpen()) sem_close(sem_);
}

bool CancelEvent::tryTake() { return isOpen() && sem_trywait(sem_) == 0; }

void CancelEvent::reset() {
    while (tryTake()) {
    }
}

bool CancelEvent::signal() { return isOpen() && sem_post(sem_) == 0; }

int CancelEvent::count() const {
    int value = -1;
    if (!isOpen() || sem_getvalue(sem_, &value) != 0) return -1;
    return value;
}

bool createCancelEvent(pid_t pid) {
    sem_t* sem = sem_open(cancelSemaphoreName(pid).c_str(), O_CREAT, 0600, 0);
    if (sem == SEM_FAILED) return false;
    sem_close(sem);
    return true;
}

void removeCancelEvent(pid_t pid) { sem_unlink(cancelSemaphoreName(pid).c_str()); }

bool signalCancelEvent(pid_t pid) { return CancelEvent(pid).signal(); }

bool consumeCancelEvent(pid_t pid) {
    CancelEvent event(pid);
    if (!event.tryTake()) return false;
    event.reset();
    return true;
}

int cancelEventCount(pid_t pid) { return CancelEvent(pid).count(); }

}  // namespace platform
