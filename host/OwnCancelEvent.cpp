// The host's own cancellation event: made fresh at start, removed at exit.
#include "host/OwnCancelEvent.h"

#include <log4cplus/loglevel.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "hostapi/HostServices.h"

namespace {

// The process whose event was made; 0 when there is none to remove.
std::atomic<pid_t> ownerPid{0};

void report(const std::string& problem) {
    const std::string text = "epubhost: " + problem;
    std::cerr << (text + '\n') << std::flush;
    try {
        log4cplus::Logger logger = CommonLogger();
        if (logger.isEnabledFor(log4cplus::ERROR_LOG_LEVEL))
            logger.forcedLog(log4cplus::ERROR_LOG_LEVEL, text, __FILE__, __LINE__);
    } catch (...) {
        // The line on standard error stands even when the log cannot take the record.
    }
}

}  // namespace

OwnCancelEvent::OwnCancelEvent() {
    const pid_t pid = ::getpid();
    const epub_cancel_event_creation creation = epub_cancel_event_create(pid);
    // The name the event has now; an event made aside has the usual name, a dot and more.
    std::string name(epub_cancel_event_name(pid, nullptr, 0), '\0');
    epub_cancel_event_name(pid, &name[0], name.size() + 1);
    switch (creation) {
        case EPUB_CANCEL_EVENT_ASIDE:
            report("the cancellation event " + name.substr(0, name.find('.')) +
                   " belongs to another user; it is ignored and this host uses " + name +
                   ", which epubhost --cancel " + std::to_string(pid) + " finds");
            [[fallthrough]];
        case EPUB_CANCEL_EVENT_CREATED:
            made_ = true;
            ownerPid.store(pid);
            std::atexit(removeAtExit);
            break;
        case EPUB_CANCEL_EVENT_FAILED:
            report("cannot create the cancellation event " + name + ": " + std::strerror(errno));
            break;
    }
}

OwnCancelEvent::~OwnCancelEvent() { removeAtExit(); }

void OwnCancelEvent::removeAtExit() {
    const pid_t pid = ownerPid.exchange(0);
    // A child made by fork is not the owner of its parent's event.
    if (pid != 0 && pid == ::getpid()) epub_cancel_event_remove(pid);
}
