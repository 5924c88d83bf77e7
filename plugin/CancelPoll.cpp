// The cancellation check an export is given: the host's named event for this process.
#include "plugin/CancelPoll.h"

#include <unistd.h>

#include "platform/CancelEvent.h"
#include "plugin/HostLog.h"

namespace epub {

bool isCancelRequested() {
    const pid_t pid = ::getpid();
    platform::CancelEvent event(pid);
    if (!event.isOpen() || !event.tryTake()) return false;
    hostlog::debug("Canceled() :" + platform::cancelEventName(pid), hostlog::kCancelLine);
    event.reset();
    return true;
}

}  // namespace epub
