#include "export/CancelPoll.h"

#include <unistd.h>

#include "host/HostServices.h"
#include "platform/CancelEvent.h"

namespace epub {

bool isCancelRequested() {
    const pid_t pid = ::getpid();
    platform::CancelEvent event(pid);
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
