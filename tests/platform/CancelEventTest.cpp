/*
 * Exercises the cancel event of a process, a counting semaphore that every call finds from a
 * process id: creating, signalling, counting, consuming and removing it. The fixture works on the
 * test's own pid, so its tests share one event name and each relies on the teardown of the one
 * before to start with no event. The last test covers a name already held by another user's
 * semaphore, where the event moves to a different name that the other calls still reach through
 * the pid alone.
 */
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
    // The event stays until it is removed by name. Doing that here also covers a test that stopped
    // at a failed assertion.
    void TearDown() override {
        platform::removeCancelEvent(pid_);
        PrivateTempTest::TearDown();
    }
    const pid_t pid_ = getpid();
};

TEST(CancelEventName, CarriesTheDecimalProcessId) {
    EXPECT_EQ(platform::cancelEventName(4711), "Local\\PIXMERGE_CANCELED_EVENT_4711");
    EXPECT_EQ(platform::cancelEventName(1), "Local\\PIXMERGE_CANCELED_EVENT_1");
    // The semaphore's name is the event's name behind one slash, as sem_open wants it; the
    // backslash is an ordinary character there.
    EXPECT_EQ(platform::cancelSemaphoreName(4711), "/Local\\PIXMERGE_CANCELED_EVENT_4711");
}

TEST_F(CancelEvent, MissingEventMeansNoRequest) {
    // A count of -1 means that there is no event, while 0 means that there is one without a
    // signal.
    EXPECT_EQ(platform::cancelEventCount(pid_), -1);
    EXPECT_FALSE(platform::consumeCancelEvent(pid_));
    EXPECT_FALSE(platform::signalCancelEvent(pid_));
    EXPECT_EQ(platform::cancelEventCount(pid_), -1) << "polling or signalling must not create it";
}

TEST_F(CancelEvent, ASignalIsConsumedOnceAndResetsTheEvent) {
    ASSERT_TRUE(platform::createCancelEvent(pid_));
    EXPECT_EQ(platform::cancelEventCount(pid_), 0);
    EXPECT_FALSE(platform::consumeCancelEvent(pid_));

    // Signals add up to 2, yet a single consume takes both and leaves 0, so repeated requests
    // cancel once.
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
    // The C library keeps the semaphore "/x" as the file "sem.x" in /dev/shm, hence the slash cut
    // off by substr(1).
    const std::string entry = "sem." + platform::cancelSemaphoreName(pid_).substr(1);
    EXPECT_TRUE(testsupport::listShm().count(entry));

    platform::removeCancelEvent(pid_);
    EXPECT_EQ(platform::cancelEventCount(pid_), -1);
    EXPECT_FALSE(testsupport::listShm().count(entry));
}

}  // namespace

namespace {

// The host's own event at start: a stale one of this user goes (its signal must not cancel the
// first export), another user's stays and is never used; the host's event then has a name of its
// own that every side finds from the process id, however many names the other user took.
TEST_F(CancelEvent, OwnEventIsMadeFreshAndAnotherUsersIsLeftAlone) {
    ASSERT_TRUE(platform::createCancelEvent(pid_));
    ASSERT_TRUE(platform::signalCancelEvent(pid_));
    // Opening the existing event, as createCancelEvent does, would have kept the count of 1.
    EXPECT_EQ(platform::createOwnCancelEvent(pid_), platform::OwnEventCreation::Created);
    EXPECT_EQ(platform::cancelEventCount(pid_), 0) << "the stale signal went with the stale event";
    platform::removeCancelEvent(pid_);

    if (::geteuid() != 0 || !::getpwnam("nobody")) GTEST_SKIP() << "needs root and the account nobody to make an event of another user";
    const std::string name = platform::cancelEventName(pid_);
    // The first fallback name adds the effective user id: run as root for process 4711, it ends in
    // "_4711.0".
    const std::string second = name + "." + std::to_string(::geteuid());
    // Planted with a signal pending, so that any use of it by mistake would show as a request or
    // as a changed count.
    ASSERT_TRUE(testsupport::plantForeignSemaphore(name, 1));
    EXPECT_FALSE(platform::createCancelEvent(pid_));
    // The order matters: the second name can be planted only after the first pass has used and
    // removed it. The semaphore under the first name stays through both passes.
    for (const bool secondTaken : {false, true}) {
        SCOPED_TRACE(secondTaken ? "the second name taken too" : "the first name taken");
        if (secondTaken) {
            ASSERT_TRUE(testsupport::plantForeignSemaphore(second, 1));
        }
        std::string made;
        EXPECT_EQ(platform::createOwnCancelEvent(pid_, &made), platform::OwnEventCreation::Aside);
        if (secondTaken) {
            EXPECT_EQ(made.rfind(second + ".", 0), 0u) << made;
            // A dot and eight more characters, which is why only the start and the length are
            // compared.
            EXPECT_EQ(made.size(), second.size() + 9) << made;
        } else {
            EXPECT_EQ(made, second);
        }
        EXPECT_EQ(platform::ownCancelEventName(pid_), made);
        {
            platform::CancelEvent event(pid_);
            EXPECT_TRUE(event.isForeign());
            EXPECT_TRUE(event.isOpen());
            // The event made aside has no signal yet. Taking the planted one's would have
            // succeeded.
            EXPECT_FALSE(event.tryTake());
        }
        EXPECT_TRUE(platform::signalCancelEvent(pid_));
        EXPECT_EQ(platform::cancelEventCount(pid_), 1);
        EXPECT_TRUE(platform::consumeCancelEvent(pid_));
        EXPECT_FALSE(platform::consumeCancelEvent(pid_));
        platform::removeCancelEvent(pid_);
        EXPECT_FALSE(testsupport::exists(platform::SemaphoreFile::path(made)));
        // With the own event gone, a signal must not fall back to the planted semaphore.
        EXPECT_FALSE(platform::signalCancelEvent(pid_));
    }
    for (const std::string& planted : {name, second}) {
        EXPECT_TRUE(testsupport::exists(platform::SemaphoreFile::path(planted))) << "not this user's to remove";
        EXPECT_EQ(testsupport::semaphoreCount(planted), 1) << "its signal was left as it was";
        platform::SemaphoreFile::remove(planted);
    }
}

}  // namespace
