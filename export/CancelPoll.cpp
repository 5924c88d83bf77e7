// The poll of the host's cancellation event.
#include "export/CancelPoll.h"

#include <unistd.h>

#include <atomic>

#include "host/HostServices.h"
#include "platform/CancelEvent.h"
#include "plugin/ErrorReport.h"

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
    if (event.isForeign()) {
        reportForeignEvent(platform::cancelEventName(pid));
        return false;
    }
    if (!event.isOpen() || !event.tryTake()) return false;
    try {
        log4cplus::Logger logger = CommonLogger();
        if (logger.isEnabledFor(log4cplus::DEBUG_LOG_LEVEL))
            logger.forcedLog(log4cplus::DEBUG_LOG_LEVEL,
                             LOG4CPLUS_TEXT("Canceled() :") + platform::cancelEventName(pid),
                             "OutputStuff", 291);
    } catch (...) {
        // The request stands even when the host's logger cannot take the record.
    }
    event.reset();
    return true;
}

}  // namespace epub
