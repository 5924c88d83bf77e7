// The host's named cancellation event, as a POSIX named semaphore "/" + eventName(pid), used
// only when it is a file of this user.
#include "platform/CancelEvent.h"

#include <cerrno>

#include "platform/Decimal.h"
#include "platform/SemaphoreFile.h"

namespace platform {

namespace {

// Between removing a stale event and making the new one another process of this user could
// make one again; a few turns settle it.
constexpr int kCreationAttempts = 4;

}  // namespace

std::string cancelEventName(pid_t pid) {
    return "Local\\PIXMERGE_CANCELED_EVENT_" + decimal(static_cast<unsigned long long>(pid));
}

std::string cancelSemaphoreName(pid_t pid) { return "/" + cancelEventName(pid); }

CancelEvent::CancelEvent(pid_t pid) : file_(std::make_unique<SemaphoreFile>(cancelEventName(pid))) {}

CancelEvent::~CancelEvent() = default;

bool CancelEvent::isOpen() const { return file_->get() != nullptr; }

bool CancelEvent::isForeign() const { return file_->owner() == SemaphoreOwner::Foreign; }

bool CancelEvent::tryTake() { return isOpen() && sem_trywait(file_->get()) == 0; }

void CancelEvent::reset() {
    while (tryTake()) {
    }
}

bool CancelEvent::signal() { return isOpen() && sem_post(file_->get()) == 0; }

int CancelEvent::count() const {
    int value = -1;
    if (!isOpen() || sem_getvalue(file_->get(), &value) != 0) return -1;
    return value;
}

OwnEventCreation createOwnCancelEvent(pid_t pid) {
    const std::string name = cancelEventName(pid);
    for (int attempt = 0; attempt < kCreationAttempts; ++attempt) {
        switch (SemaphoreFile::ownerOf(name)) {
            case SemaphoreOwner::Foreign:
                return OwnEventCreation::Foreign;
            case SemaphoreOwner::Ours:
                // Left by an earlier process with this id: its signal must not cancel our first export.
                SemaphoreFile::remove(name);
                break;
            case SemaphoreOwner::Missing:
                break;
        }
        switch (SemaphoreFile::create(name, 0)) {
            case SemaphoreCreation::Created:
                return OwnEventCreation::Created;
            case SemaphoreCreation::Failed:
                return OwnEventCreation::Failed;
            case SemaphoreCreation::Exists:
                break;
        }
    }
    errno = EAGAIN;
    return OwnEventCreation::Failed;
}

bool createCancelEvent(pid_t pid) {
    const std::string name = cancelEventName(pid);
    if (SemaphoreFile::create(name, 0) == SemaphoreCreation::Failed) return false;
    return SemaphoreFile::ownerOf(name) == SemaphoreOwner::Ours;
}

void removeCancelEvent(pid_t pid) {
    const std::string name = cancelEventName(pid);
    if (SemaphoreFile::ownerOf(name) == SemaphoreOwner::Ours) SemaphoreFile::remove(name);
}

bool signalCancelEvent(pid_t pid) { return CancelEvent(pid).signal(); }

bool consumeCancelEvent(pid_t pid) {
    CancelEvent event(pid);
    if (!event.tryTake()) return false;
    event.reset();
    return true;
}

int cancelEventCount(pid_t pid) { return CancelEvent(pid).count(); }

}  // namespace platform
