// Services the host application offers to its plug-ins: its Lua lock, its shared logger and
// whether the user interrupted the process.
#include "hostapi/HostServices.h"

#include <fcntl.h>
#include <log4cplus/layout.h>
#include <unistd.h>

#include <cerrno>

#include <atomic>
#include <memory>
#include <mutex>

#include "hostapi/RecordAppender.h"

namespace {

std::recursive_mutex& scriptLock() {
    static std::recursive_mutex lock;
    return lock;
}

log4cplus::Logger sharedLogger() { return log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("ePubHost")); }

void setAppender(log4cplus::Logger& logger, log4cplus::SharedAppenderPtr appender) {
    appender->setLayout(std::make_unique<log4cplus::PatternLayout>(
        LOG4CPLUS_TEXT("%D{%Y-%m-%d %H:%M:%S} %-5p %c [%b:%L] - %m%n")));
    logger.removeAllAppenders();
    logger.addAppender(appender);
    logger.setAdditivity(false);
}

std::once_flag defaultDestination;

// Written from a signal handler: a lock-free atomic is safe there.
std::atomic<int> interruptionSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

}  // namespace

void lock_for_Lua() { scriptLock().lock(); }
void lock_for_Lua_release() { scriptLock().unlock(); }

void request_interruption(int signalNumber) {
    int none = 0;
    interruptionSignal.compare_exchange_strong(none, signalNumber);
}

int interruption_signal() { return interruptionSignal.load(); }

log4cplus::Logger CommonLogger() {
    log4cplus::Logger logger = sharedLogger();
    std::call_once(defaultDestination, [&logger] {
        if (logger.getAllAppenders().empty()) setAppender(logger, log4cplus::SharedAppenderPtr(new RecordAppender(STDERR_FILENO, false)));
    });
    return logger;
}

void useLogAppender(log4cplus::SharedAppenderPtr appender) {
    log4cplus::Logger logger = CommonLogger();
    setAppender(logger, appender);
}

int epub_host_log_to_fd(int fd, int owned) {
    if (::fcntl(fd, F_GETFD) < 0) {
        errno = EBADF;
        return -1;
    }
    try {
        useLogAppender(log4cplus::SharedAppenderPtr(new RecordAppender(fd, owned != 0)));
        return 0;
    } catch (...) {
        // Only allocation can fail here; the destination stays what it was.
        errno = ENOMEM;
        return -1;
    }
}

void epub_host_set_log_level(int level) {
    try {
        CommonLogger().setLogLevel(level);
    } catch (...) {
        // The level stays what it was; no exception may reach a C caller.
    }
}
