#pragma once
// A log destination that writes each formatted record to a file descriptor with one write, so
// that other writers to the same file (the error lines, a script's output, another process)
// never end up inside a record.
#include <log4cplus/appender.h>

class RecordAppender : public log4cplus::Appender {
public:
    // Writes to `fd`; closes it when done only if `owned`.
    RecordAppender(int fd, bool owned);
    ~RecordAppender() override;
    RecordAppender(const RecordAppender&) = delete;
    RecordAppender& operator=(const RecordAppender&) = delete;

    void close() override;

protected:
    void append(const log4cplus::spi::InternalLoggingEvent& event) override;

private:
    int fd_;
    bool owned_;
};
