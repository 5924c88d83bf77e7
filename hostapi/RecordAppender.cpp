// Log records written whole, one write each.
#include "hostapi/RecordAppender.h"

#include <cerrno>
#include <unistd.h>

RecordAppender::RecordAppender(int fd, bool owned) : fd_(fd), owned_(owned) {}

RecordAppender::~RecordAppender() { destructorImpl(); }

void RecordAppender::close() {
    if (owned_ && fd_ >= 0) ::close(fd_);
    fd_ = -1;
    closed = true;
}

void RecordAppender::append(const log4cplus::spi::InternalLoggingEvent& event) {
    if (fd_ < 0) return;
    const log4cplus::tstring& record = formatEvent(event);
    const char* data = record.data();
    size_t left = record.size();
    // A record that fits the pipe or file goes in the first write; only an interrupted or short
    // one needs the rest written after it.
    while (left > 0) {
        const ssize_t written = ::write(fd_, data, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        data += written;
        left -= static_cast<size_t>(written);
    }
}
