#include <gtest/gtest.h>

#include <pwd.h>
#include <semaphore.h>
#include <sys/stat.h>
#include <unistd.h>

#include <limits>

#include "TestSupport.h"
#include "platform/CancelEvent.h"
#include "platform/SemaphoreFile.h"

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

namespace {

// The host's own event at start: a stale one of this user goes (its signal must not cancel the
// first export), another user's stays and is never used.
TEST_F(CancelEvent, OwnEventIsMadeFreshAndAnotherUsersIsLeftAlone) {
    ASSERT_TRUE(platform::createCancelEvent(pid_));
    ASSERT_TRUE(platform::signalCancelEvent(pid_));
    EXPECT_EQ(platform::createOwnCancelEvent(pid_), platform::OwnEventCreation::Created);
    EXPECT_EQ(platform::cancelEventCount(pid_), 0) << "the stale signal went with the stale event";
    platform::removeCancelEvent(pid_);

    const passwd* nobody = ::getpwnam("nobody");
    if (::geteuid() != 0 || !nobody) GTEST_SKIP() << "needs root and the account nobody to make an event of another user";
    const std::string name = platform::cancelEventName(pid_);
    const std::string path = platform::SemaphoreFile::path(name);
    ASSERT_EQ(platform::SemaphoreFile::create(name, 1), platform::SemaphoreCreation::Created);
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    ASSERT_EQ(::chown(path.c_str(), nobody->pw_uid, nobody->pw_gid), 0);

    EXPECT_EQ(platform::createOwnCancelEvent(pid_), platform::OwnEventCreation::Foreign);
    EXPECT_FALSE(platform::createCancelEvent(pid_));
    platform::CancelEvent event(pid_);
    EXPECT_TRUE(event.isForeign());
    EXPECT_FALSE(event.isOpen());
    EXPECT_FALSE(event.tryTake());
    EXPECT_FALSE(platform::consumeCancelEvent(pid_));
    EXPECT_FALSE(platform::signalCancelEvent(pid_));
    platform::removeCancelEvent(pid_);
    EXPECT_TRUE(testsupport::exists(path)) << "not this user's to remove";

    sem_t* sem = ::sem_open(platform::cancelSemaphoreName(pid_).c_str(), 0);
    ASSERT_NE(sem, SEM_FAILED);
    int value = -1;
    ::sem_getvalue(sem, &value);
    ::sem_close(sem);
    EXPECT_EQ(value, 1) << "its signal was left as it was";
    platform::SemaphoreFile::remove(name);
}

}  // namespace
