// The host's side of the cancellation events, for hosts in C: make, signal, remove, name.
#include <cerrno>
#include <cstring>
#include <string>

#include "hostapi/epubhost.h"
#include "platform/CancelEvent.h"

// Each function catches everything: a name that cannot be allocated must not throw into C.

epub_cancel_event_creation epub_cancel_event_create(pid_t pid) {
    try {
        switch (platform::createOwnCancelEvent(pid)) {
            case platform::OwnEventCreation::Created:
                return EPUB_CANCEL_EVENT_CREATED;
            case platform::OwnEventCreation::Aside:
                return EPUB_CANCEL_EVENT_ASIDE;
            case platform::OwnEventCreation::Failed:
                break;
        }
    } catch (...) {
        errno = ENOMEM;
    }
    return EPUB_CANCEL_EVENT_FAILED;
}

int epub_cancel_event_signal(pid_t pid) {
    try {
        return platform::signalCancelEvent(pid) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

void epub_cancel_event_remove(pid_t pid) {
    try {
        platform::removeCancelEvent(pid);
    } catch (...) {
        // Nothing was removed; a later create removes the stale event.
    }
}

size_t epub_cancel_event_name(pid_t pid, char* buffer, size_t size) {
    try {
        const std::string name = platform::ownCancelEventName(pid);
        if (buffer != nullptr && size > 0) {
            const size_t copied = name.size() < size ? name.size() : size - 1;
            std::memcpy(buffer, name.data(), copied);
            buffer[copied] = '\0';
        }
        return name.size();
    } catch (...) {
        if (buffer != nullptr && size > 0) buffer[0] = '\0';
        return 0;
    }
}
