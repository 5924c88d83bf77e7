// Captures the records of the host's shared logger, in place of where they would go.
#include "LogCapture.h"

#include <log4cplus/spi/loggingevent.h>

#include "hostapi/HostServices.h"

namespace testsupport {

// Keeps every record; the logger may call it from the threads of the code under test.
class LogCapture::Appender : public log4cplus::Appender {
public:
    ~Appender() override { destructorImpl(); }
    void close() override {}

    std::vector<LogRecord> records() const {
        std::lock_guard<std::mutex> guard(mutex_);
        return records_;
    }

protected:
    void append(const log4cplus::spi::InternalLoggingEvent& event) override {
        std::lock_guard<std::mutex> guard(mutex_);
        records_.push_back({event.getLogLevel(), event.getMessage(), event.getFile(), event.getLine()});
    }

private:
    mutable std::mutex mutex_;
    std::vector<LogRecord> records_;
};

LogCapture::LogCapture(log4cplus::LogLevel level)
    : logger_(CommonLogger()),
      savedAppenders_(logger_.getAllAppenders()),
      savedLevel_(logger_.getLogLevel()),
      savedAdditivity_(logger_.getAdditivity()),
      appender_(new Appender) {
    logger_.removeAllAppenders();
    logger_.setAdditivity(false);
    logger_.setLogLevel(level);
    logger_.addAppender(log4cplus::SharedAppenderPtr(appender_));
}

LogCapture::~LogCapture() {
    logger_.removeAllAppenders();
    for (const auto& appender : savedAppenders_) logger_.addAppender(appender);
    logger_.setAdditivity(savedAdditivity_);
    logger_.setLogLevel(savedLevel_);
}

std::vector<LogRecord> LogCapture::records() const { return appender_->records(); }

std::vector<std::string> LogCapture::errors() const {
    std::vector<std::string> messages;
    for (const auto& record : records())
        if (record.level == log4cplus::ERROR_LOG_LEVEL) messages.push_back(record.message);
    return messages;
}

}  // namespace testsupport
