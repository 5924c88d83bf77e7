#include <gtest/gtest.h>

#include <unistd.h>

#include <limits>

#include "TestSupport.h"
#include "platform/CancelEvent.h"

namespace {

class CancelEvent : public testsupport::PrivateTempTest {
protected:
    void TearDown() override {
        platform::removeCancelEvent(pid_);
        PrivateTempTest::TearDown();
    }
    const pid_t pid_ = getpid();
};

TEST(CancelEventName, CarriesTheDecimalProcessId) {
    EXPECT_EQ(platform::cancelEventName(4711), "Local\\PIXMERGE_CANCELED_EVENT_4711");
    EXPECT_EQ(platform::cancelEventName(1), "Local\\PIXMERGE_CANCELED_EVENT_1");
    EXPECT_EQ(platform::cancelSemaphoreName(4711), "/Local\\PIXMERGE_CANCELED_EVENT_4711");
}

TEST_F(CancelEvent, MissingEventMeansNoRequest) {
    EXPECT_EQ(platform::cancelEventCount(pid_), -1);
    EXPECT_FALSE(platform::consumeCancelEvent(pid_));
    EXPECT_FALSE(platform::signalCancelEvent(pid_));
    EXPECT_EQ(platform::cancelEventCount(pid_), -1) << "polling or signalling must not create it";
}

TEST_F(CancelEvent, ASignalIsConsumedOnceAndResetsTheEvent) {
    ASSERT_TRUE(platform::createCancelEvent(pid_));
    EXPECT_EQ(platform::cancelEventCount(pid_), 0);
    EXPECT_FALSE(platform::consumeCancelEvent(pid_));

    ASSERT_TRUE(platform::signalCancelEvent(pid_));
    ASSERT_TRUE(platform::signalCancelEvent(pid_));
    EXPECT_EQ(platform::cancelEventCount(pid_), 2);
    EXPECT_TRUE(platform::consumeCancelEvent(pid_));
    EXPECT_EQ(platform::cancelEventCount(pid_), 0);
    EXPECT_FALSE(platform::consumeCancelEvent(pid_));

    // No process can have the largest pid, so no test running beside this one owns that event.
    EXPECT_FALSE(platform::consumeCancelEvent(std::numeric_limits<pid_t>::max())) << "another process's event";
}

TEST_F(CancelEvent, RemovingLeavesNothingInSharedMemory) {
    ASSERT_TRUE(platform::createCancelEvent(pid_));
    ASSERT_TRUE(platform::createCancelEvent(pid_)) << "creating twice opens the same event";
    ASSERT_TRUE(platform::signalCancelEvent(pid_));
    EXPECT_EQ(platform::cancelEventCount(pid_), 1);
    const std::string entry = "sem." + platform::cancelSemaphoreName(pid_).substr(1);
    EXPECT_TRUE(testsupport::listShm().count(entry));

    platform::removeCancelEvent(pid_);
    EXPECT_EQ(platform::cancelEventCount(pid_), -1);
    EXPECT_FALSE(testsupport::listShm().count(entry));
}

}  // namespace
