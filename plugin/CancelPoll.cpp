// The cancellation check an export is given: the host's named event for this process.
#include "plugin/CancelPoll.h"

#include <unistd.h>

#include <atomic>

#include "platform/CancelEvent.h"
#include "plugin/ErrorReport.h"
#include "plugin/HostLog.h"

namespace epub {

namespace {

// An event of another user is ignored all the process long, and said so the first time only.
std::atomic<bool> foreignEventReported{false};

void reportForeignEvent(const std::string& name) {
    if (foreignEventReported.exchange(true)) return;
    reportError("Cancellation event of another user ignored", name.c_str());
}

}  // namespace

bool isCancelRequested() {
    const pid_t pid = ::getpid();
    platform::CancelEvent event(pid);
    // The host's own event, if it has one, has a name of its own then, and still counts.
    if (event.isForeign()) reportForeignEvent(platform::cancelEventName(pid));
    if (!event.isOpen() || !event.tryTake()) return false;
    hostlog::debug("Canceled() :" + event.name(), hostlog::kCancelLine);
    event.reset();
    return true;
}

}  // namespace epub
