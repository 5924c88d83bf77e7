// The cancellation check: it reads and uses up this process's event, and logs each request.
#include <boost/filesystem.hpp>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include "plugin/CancelPoll.h"
#include "platform/CancelEvent.h"
#include "platform/Strings.h"

namespace {

using testsupport::LogCapture;

// The host's part: this process's cancellation semaphore exists while the test runs.
class CancelTest : public testsupport::PrivateTempTest {
protected:
    void SetUp() override {
        PrivateTempTest::SetUp();
        pid_ = ::getpid();
        ASSERT_TRUE(platform::createCancelEvent(pid_));
    }
    void TearDown() override {
        platform::removeCancelEvent(pid_);
        PrivateTempTest::TearDown();
    }
    pid_t pid_ = 0;
};

TEST_F(CancelTest, PollConsumesOnlyThisProcessesSignal) {
    EXPECT_FALSE(epub::isCancelRequested());

    // Beyond the kernel's largest pid, so no other process of the run uses this name.
    const pid_t other = pid_ + 5000000;
    ASSERT_TRUE(platform::createCancelEvent(other));
    platform::signalCancelEvent(other);
    EXPECT_FALSE(epub::isCancelRequested());
    EXPECT_EQ(platform::cancelEventCount(other), 1);
    platform::removeCancelEvent(other);

    for (int i = 0; i < 3; ++i) platform::signalCancelEvent(pid_);
    EXPECT_TRUE(epub::isCancelRequested());
    EXPECT_EQ(platform::cancelEventCount(pid_), 0);
    EXPECT_FALSE(epub::isCancelRequested());

    platform::removeCancelEvent(pid_);
    EXPECT_FALSE(epub::isCancelRequested());
}

TEST_F(CancelTest, DebugRecordOnlyWhenDebugIsEnabled) {
    {
        LogCapture log(log4cplus::DEBUG_LOG_LEVEL);
        platform::signalCancelEvent(pid_);
        EXPECT_TRUE(epub::isCancelRequested());
        ASSERT_EQ(log.records().size(), 1u);
        EXPECT_EQ(log.records()[0].level, 10000);
        EXPECT_EQ(log.records()[0].message,
                  "Canceled() :Local\\PIXMERGE_CANCELED_EVENT_" + std::to_string(pid_));
        EXPECT_EQ(log.records()[0].file, "OutputStuff");
        EXPECT_EQ(log.records()[0].line, 291);
    }
    LogCapture log(log4cplus::INFO_LOG_LEVEL);
    platform::signalCancelEvent(pid_);
    EXPECT_TRUE(epub::isCancelRequested());
    EXPECT_TRUE(log.records().empty());
}

}  // namespace
