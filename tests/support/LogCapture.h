#pragma once
// Captures the records of the host's shared logger, in place of where they would go.
#include <log4cplus/appender.h>
#include <log4cplus/logger.h>
#include <log4cplus/loglevel.h>

#include <mutex>
#include <string>
#include <vector>

namespace testsupport {

struct LogRecord {
    int level;
    std::string message;
    std::string file;
    int line;
};

// While it lives, the shared logger (CommonLogger()) logs at `level` to this object only;
// afterwards it gets back its level, additivity and appenders.
class LogCapture {
public:
    explicit LogCapture(log4cplus::LogLevel level = log4cplus::ALL_LOG_LEVEL);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // A copy of the records so far, in the order they were logged.
    std::vector<LogRecord> records() const;
    // The messages of the records at ERROR level, the "Error:" lines of the reports.
    std::vector<std::string> errors() const;

private:
    class Appender;
    log4cplus::Logger logger_;
    log4cplus::SharedAppenderPtrList savedAppenders_;
    log4cplus::LogLevel savedLevel_;
    bool savedAdditivity_;
    Appender* appender_;  // owned by the logger
};

}  // namespace testsupport
