/*
 * Checks platform::NamedLock against the C library's named semaphores: a lock is a semaphore with
 * count 1 when free and 0 when held, and its name stays in /dev/shm until it is removed.
 * StandardHandle plays the other process by opening the same name with sem_open, so that each
 * side's taking and giving can be seen from the other. The fixture puts the process id into the
 * name to keep parallel runs apart, and removes that name after each test.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <semaphore.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "TestSupport.h"
#include "platform/NamedLock.h"

namespace {

using std::chrono::milliseconds;

// A handle on the same name through the standard named-semaphore interface, as another
// process would take it.
class StandardHandle {
public:
    // Without O_CREAT this opens an existing semaphore and never makes one. A missing name leaves
    // SEM_FAILED, so isOpen has to be true before the handle is used for anything else.
    explicit StandardHandle(const std::string& name) : sem_(sem_open(("/" + name).c_str(), 0)) {}
    ~StandardHandle() {
        if (sem_ != SEM_FAILED) sem_close(sem_);
    }
    StandardHandle(const StandardHandle&) = delete;
    StandardHandle& operator=(const StandardHandle&) = delete;
    bool isOpen() const { return sem_ != SEM_FAILED; }
    bool tryTake() { return sem_trywait(sem_) == 0; }
    void give() { sem_post(sem_); }
    int count() const {
        int value = -1;
        sem_getvalue(sem_, &value);
        return value;
    }

private:
    sem_t* sem_;
};

class NamedLock : public testsupport::PrivateTempTest {
protected:
    void TearDown() override {
        platform::NamedLock::remove(name_);
        // Makes every test check remove as well, including those where the name was never made or
        // is already gone.
        EXPECT_FALSE(testsupport::exists("/dev/shm/sem." + name_));
        PrivateTempTest::TearDown();
    }
    const std::string name_ = "namedlock-test-" + std::to_string(getpid());
};

TEST_F(NamedLock, IsTheStandardNamedSemaphoreOfThatName) {
    {
        platform::NamedLock lock(name_);
        StandardHandle other(name_);
        ASSERT_TRUE(other.isOpen()) << "made under the name sem_open looks for";
        EXPECT_EQ(other.count(), 1) << "made free";

        // A timeout of zero makes one attempt and does not wait.
        ASSERT_TRUE(lock.tryLockFor(milliseconds(0)));
        EXPECT_EQ(other.count(), 0);
        EXPECT_FALSE(other.tryTake()) << "held here, taken there";
        lock.unlock();
        ASSERT_TRUE(other.tryTake());
        EXPECT_FALSE(lock.tryLockFor(milliseconds(20))) << "held there, taken here";
        other.give();
        EXPECT_TRUE(lock.tryLockFor(milliseconds(0)));
        lock.unlock();
    }
    // Opened after the block has destroyed the lock, so only the name can have kept the semaphore.
    StandardHandle after(name_);
    EXPECT_TRUE(after.isOpen()) << "closing a lock keeps its name";
}

TEST_F(NamedLock, OpensALockMadeElsewhereAsItStands) {
    // O_EXCL refuses a leftover of the same name, so the count of 1 is known to be this test's
    // own.
    sem_t* made = sem_open(("/" + name_).c_str(), O_CREAT | O_EXCL, 0600, 1);
    ASSERT_NE(made, SEM_FAILED);
    ASSERT_EQ(sem_trywait(made), 0);  // held by its maker
    {
        platform::NamedLock lock(name_);
        // The count is 0 here. Had the constructor set it to 1 again, this attempt would succeed.
        EXPECT_FALSE(lock.tryLockFor(milliseconds(20))) << "an existing lock is not made anew";
        sem_post(made);
        EXPECT_TRUE(lock.tryLockFor(milliseconds(0)));
        lock.unlock();
    }
    sem_close(made);
}

TEST_F(NamedLock, ObjectsOfOneNameShareTheLock) {
    auto first = std::make_unique<platform::NamedLock>(name_);
    platform::NamedLock second(name_);
    ASSERT_TRUE(first->tryLockFor(milliseconds(0)));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(second.tryLockFor(milliseconds(30)));
    EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(30)) << "waits out its timeout";
    first->unlock();
    // Destroying one object closes only its own handle; the other must still be able to take the
    // lock.
    first.reset();
    EXPECT_TRUE(second.tryLockFor(milliseconds(0))) << "another object's unlock frees it";
    second.unlock();
}

TEST_F(NamedLock, RemoveTakesTheNameAwayAndANewLockIsFree) {
    platform::NamedLock held(name_);
    ASSERT_TRUE(held.tryLockFor(milliseconds(0)));
    // Only the name goes. The semaphore behind `held` lives on without it, still at 0, and the
    // next lock of this name gets a new semaphore with count 1.
    platform::NamedLock::remove(name_);
    EXPECT_FALSE(testsupport::exists("/dev/shm/sem." + name_));
    EXPECT_FALSE(StandardHandle(name_).isOpen());
    platform::NamedLock fresh(name_);
    EXPECT_TRUE(fresh.tryLockFor(milliseconds(0))) << "the removed lock, still held, is another one";
    fresh.unlock();
    // Frees the old, nameless semaphore, not the one that `fresh` uses.
    held.unlock();
}

TEST_F(NamedLock, NamesSemOpenRefusesAreRefused) {
    // The name is given without its leading slash, so one that has it is refused like the empty
    // name and one with a slash inside. remove must take the same names without throwing.
    for (const std::string& bad : {std::string(), std::string("a/b"), std::string("/") + name_}) {
        EXPECT_THROW(platform::NamedLock lock(bad), std::system_error) << "'" << bad << "'";
        platform::NamedLock::remove(bad);
    }
    EXPECT_FALSE(StandardHandle(name_).isOpen()) << "nothing made";
}

}  // namespace

namespace {

// The maps of this process onto semaphore files whose names start with `prefix`.
int mapsOf(const std::string& prefix) {
    std::ifstream maps("/proc/self/maps");
    int count = 0;
    // A line of the maps file ends with the path of the mapped file, so each matching line adds 1.
    // The prefix matches the numbered locks as well.
    for (std::string line; std::getline(maps, line);) count += line.find("/dev/shm/sem." + prefix) != std::string::npos;
    return count;
}

TEST_F(NamedLock, MappedOnlyWhileHeld) {
    constexpr int kLocks = 50;
    std::vector<std::unique_ptr<platform::NamedLock>> locks;
    for (int i = 0; i < kLocks; ++i) locks.push_back(std::make_unique<platform::NamedLock>(name_ + "-" + std::to_string(i)));
    EXPECT_EQ(mapsOf(name_), 0) << "free locks hold no map";
    ASSERT_TRUE(locks[7]->tryLockFor(milliseconds(0)));
    EXPECT_EQ(mapsOf(name_), 1);
    // A second object for lock 7, which lives only for this statement and finds the count at 0.
    EXPECT_FALSE(platform::NamedLock(name_ + "-7").tryLockFor(milliseconds(0))) << "still one lock";
    EXPECT_EQ(mapsOf(name_), 1) << "a failed attempt keeps no map";
    locks[7]->unlock();
    EXPECT_EQ(mapsOf(name_), 0);
    // The teardown removes just `name_`, so the numbered names have to be removed here.
    for (int i = 0; i < kLocks; ++i) {
        locks[i].reset();
        platform::NamedLock::remove(name_ + "-" + std::to_string(i));
    }
}

// Another user could otherwise hold a lock for ever, or free one that this process holds.
TEST_F(NamedLock, AnotherUsersSemaphoreIsNeverTaken) {
    const passwd* nobody = ::getpwnam("nobody");
    if (::geteuid() != 0 || !nobody) GTEST_SKIP() << "needs root and the account nobody to make a file of another user";
    const std::string path = "/dev/shm/sem." + name_;
    {
        sem_t* made = sem_open(("/" + name_).c_str(), O_CREAT | O_EXCL, 0666, 1);
        ASSERT_NE(made, SEM_FAILED);
        sem_close(made);
        // Root is not held back by the file's permission bits, so the refusal expected below has
        // to rest on the owner.
        ASSERT_EQ(::chown(path.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        try {
            platform::NamedLock lock(name_);
            ADD_FAILURE() << "another user's lock was taken on";
        } catch (const std::system_error& e) {
            EXPECT_EQ(e.code().value(), EPERM);
        }
        // Clears the other user's semaphore away, so that the next block makes one of its own.
        platform::NamedLock::remove(name_);
    }
    {
        platform::NamedLock lock(name_);
        // The owner changes after the lock was opened, so a check in the constructor alone would
        // miss it; the attempt has to look again.
        ASSERT_EQ(::chown(path.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        EXPECT_FALSE(lock.tryLockFor(milliseconds(0))) << "handed to another user since";
        EXPECT_EQ(StandardHandle(name_).count(), 1) << "and left as it was";
    }
}

}  // namespace
