// Services the host application offers to its plug-ins: its Lua lock and its shared logger.
#include "hostapi/HostServices.h"

#include <log4cplus/consoleappender.h>
#include <log4cplus/layout.h>

#include <memory>
#include <mutex>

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

}  // namespace

void lock_for_Lua() { scriptLock().lock(); }
void lock_for_Lua_release() { scriptLock().unlock(); }

log4cplus::Logger CommonLogger() {
    log4cplus::Logger logger = sharedLogger();
    std::call_once(defaultDestination, [&logger] {
        if (logger.getAllAppenders().empty()) setAppender(logger, log4cplus::SharedAppenderPtr(new log4cplus::ConsoleAppender(true, true)));
    });
    return logger;
}

void useLogAppender(log4cplus::SharedAppenderPtr appender) {
    log4cplus::Logger logger = CommonLogger();
    setAppender(logger, appender);
}
