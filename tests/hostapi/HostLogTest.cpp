// The shared log as a host in C sets it up: each record reaches its descriptor in one write,
// whatever its length, so that nothing written by other threads or processes at the same time
// can end up inside it; the level filters; a bad descriptor is refused and changes nothing.
#include <gtest/gtest.h>

#include <log4cplus/logger.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <regex>
#include <string>
#include <vector>

#include "hostapi/HostServices.h"

namespace {

// What arrived at the far end of a packet socket: each read returns exactly one write.
std::vector<std::string> packets(int fd) {
    std::vector<std::string> got;
    std::string packet(8192, '\0');
    ssize_t length;
    while ((length = ::recv(fd, &packet[0], packet.size(), MSG_DONTWAIT)) > 0)
        got.push_back(packet.substr(0, static_cast<size_t>(length)));
    return got;
}

class HostLog : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends_), 0); }
    void TearDown() override {
        // Back to standard error; the log owned the near end and closes it now.
        epub_host_log_to_fd(STDERR_FILENO, 0);
        epub_host_set_log_level(EPUB_LOG_DEBUG);
        ::close(ends_[1]);
    }
    int ends_[2];
};

TEST_F(HostLog, WritesEachRecordWholeWithOneWrite) {
    ASSERT_EQ(epub_host_log_to_fd(ends_[0], 1), 0);
    const std::vector<std::string> messages{"short", std::string(3000, 'x'), "Error:with \"detail\""};
    for (const auto& message : messages) CommonLogger().forcedLog(log4cplus::ERROR_LOG_LEVEL, message, "File.cpp", 12);

    const std::vector<std::string> got = packets(ends_[1]);
    ASSERT_EQ(got.size(), messages.size()) << "nothing but the records";
    const std::regex stamp("^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} ");
    for (size_t i = 0; i < messages.size(); ++i) {
        EXPECT_TRUE(std::regex_search(got[i], stamp)) << got[i];
        EXPECT_EQ(std::regex_replace(got[i], stamp, ""), "ERROR ePubHost [File.cpp:12] - " + messages[i] + "\n");
    }
}

TEST_F(HostLog, LevelFiltersAndABadDescriptorChangesNothing) {
    ASSERT_EQ(epub_host_log_to_fd(ends_[0], 1), 0);
    epub_host_set_log_level(EPUB_LOG_ERROR);
    EXPECT_FALSE(CommonLogger().isEnabledFor(log4cplus::DEBUG_LOG_LEVEL));
    EXPECT_TRUE(CommonLogger().isEnabledFor(log4cplus::ERROR_LOG_LEVEL));

    errno = 0;
    EXPECT_EQ(epub_host_log_to_fd(-1, 1), -1);
    EXPECT_EQ(errno, EBADF);
    CommonLogger().forcedLog(log4cplus::ERROR_LOG_LEVEL, "still here", "File.cpp", 1);
    EXPECT_EQ(packets(ends_[1]).size(), 1u) << "the records still go where they went";
}

}  // namespace
