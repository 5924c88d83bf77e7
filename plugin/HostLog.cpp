// Records for the host's shared logger.
#include "plugin/HostLog.h"

#include <log4cplus/loglevel.h>

#include "hostapi/HostServices.h"

namespace hostlog {

namespace {

void log(log4cplus::LogLevel level, const std::string& text, int line) {
    try {
        const log4cplus::Logger logger = CommonLogger();
        if (logger.isEnabledFor(level)) logger.forcedLog(level, text, kSourceFile, line);
    } catch (...) {
        // What the record reports stands even when the host's logger cannot take it.
    }
}

}  // namespace

void error(const std::string& text, int line) { log(log4cplus::ERROR_LOG_LEVEL, text, line); }

void debug(const std::string& text, int line) { log(log4cplus::DEBUG_LOG_LEVEL, text, line); }

}  // namespace hostlog
