// Each log record reaches its file in one write, whatever its length, so that nothing written
// by other threads or processes at the same time can end up inside it.
#include <gtest/gtest.h>

#include <log4cplus/layout.h>
#include <log4cplus/logger.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "hostapi/RecordAppender.h"

namespace {

TEST(RecordAppender, WritesEachRecordWithOneWrite) {
    // A packet socket keeps the writes apart: each read returns exactly one write.
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends), 0);
    log4cplus::SharedAppenderPtr appender(new RecordAppender(ends[0], true));
    appender->setLayout(std::make_unique<log4cplus::PatternLayout>(LOG4CPLUS_TEXT("%-5p %c [%b:%L] - %m%n")));
    log4cplus::Logger logger = log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("RecordAppenderTest"));
    logger.setAdditivity(false);
    logger.addAppender(appender);
    const std::vector<std::string> messages{"short", std::string(3000, 'x'), "Error:with \"detail\""};
    for (const auto& message : messages) logger.forcedLog(log4cplus::ERROR_LOG_LEVEL, message, "File.cpp", 12);
    logger.removeAllAppenders();
    appender = nullptr;

    for (const auto& message : messages) {
        std::string packet(8192, '\0');
        const ssize_t got = ::recv(ends[1], &packet[0], packet.size(), MSG_DONTWAIT);
        ASSERT_GT(got, 0);
        packet.resize(static_cast<size_t>(got));
        EXPECT_EQ(packet, "ERROR RecordAppenderTest [File.cpp:12] - " + message + "\n");
    }
    char extra;
    EXPECT_LE(::recv(ends[1], &extra, 1, MSG_DONTWAIT), 0) << "nothing but the records";
    ::close(ends[1]);
}

}  // namespace
