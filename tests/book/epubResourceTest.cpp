/*
 * Checks a single book resource: the names and kind it derives from a base folder and a path, its
 * order among other resources, the removal of its file, and the named lock it keeps in shared
 * memory. Resources are built on paths under the test's private work directory. The contention
 * tests build a resource first, then take its lock by name through OtherHolder and watch the
 * resource wait and give up. Waits are shortened with setLockTimeout, except where the default
 * wait is itself measured.
 */
#include <gtest/gtest.h>

#include <boost/interprocess/sync/named_mutex.hpp>
#include <chrono>

#include "BookTestHelpers.h"
#include "TestSupport.h"
#include "book/epubImageResource.h"
#include "core/epubExceptions.h"

namespace {

using booktest::u16;
using booktest::u8;
using Clock = std::chrono::steady_clock;

class Resource : public testsupport::PrivateTempTest {
protected:
    std::u16string base() const { return u16(workDir() + "/OEBPS"); }
    // Gives a resource for a path below OEBPS without writing a file there; a test that needs the
    // file calls writeFile on fullPath() itself.
    std::unique_ptr<epub::epubImageResource> make(const std::string& relative) const {
        return std::make_unique<epub::epubImageResource>(base(), base() + u"/" + u16(relative));
    }
};

// Keeps a resource's lock from another thread through a second mutex object of the same name.
class OtherHolder {
public:
    // open_only attaches to a mutex that already exists and throws otherwise, so the resource with
    // this identifier must be alive before an OtherHolder is made.
    explicit OtherHolder(const std::u16string& identifier)
        : mutex_(boost::interprocess::open_only, u8(identifier).c_str()),
          holder_([this] { mutex_.lock(); return true; }, [this] { mutex_.unlock(); }) {}

private:
    // Declared before holder_ because members are built in this order and destroyed in reverse:
    // the lambdas given to holder_ use mutex_, which has to exist before the lock and outlast the
    // unlock.
    boost::interprocess::named_mutex mutex_;
    booktest::HeldElsewhere holder_;
};

TEST_F(Resource, PathsAndKind) {
    const auto image = make("Images/secimage.jpg");
    const auto page = make("Text/Part.xhtml");
    EXPECT_EQ(image->fullPath(), base() + u"/Images/secimage.jpg");
    EXPECT_EQ(image->fileName(), u"secimage.jpg");
    EXPECT_EQ(image->relativePath(), u"Images/secimage.jpg");
    EXPECT_EQ(page->fileName(), u"Part.xhtml");
    EXPECT_EQ(page->relativePath(), u"Text/Part.xhtml");
    EXPECT_EQ(image->kind(), epub::ResourceKind::Image);
    booktest::expectIdentifierForm(image->identifier());
    EXPECT_NE(image->identifier(), page->identifier());
    EXPECT_EQ(image->identifier(), image->identifier()) << "made once";
}

TEST_F(Resource, IsBeforeIsOrdinalOrderOfFileNames) {
    struct Case {
        const char16_t* first;
        const char16_t* second;
    };
    // Names compare by code unit from the left. '.' (0x2E) is below '0' (0x30), so the unnumbered
    // Part.xhtml comes before Part00002.xhtml; '1' is below '9', so Part100000 comes before
    // Part99999. U+1F600 starts with the surrogate 0xD83D, below 0xFF01, although its code point
    // is higher.
    const Case ordered[] = {
        {u"Text/Part.xhtml", u"Text/Part00002.xhtml"},
        {u"Text/Part00002.xhtml", u"Text/Part00003.xhtml"},
        {u"Text/Part100000.xhtml", u"Text/Part99999.xhtml"},  // past 99 999 pages the order breaks
        {u"Text/Z.xhtml", u"Text/a.xhtml"},
        {u"Text/ab", u"Text/abc"},
        {u"Text/z.xhtml", u"Text/\u00E9.xhtml"},
        {u"Text/\U0001F600.xhtml", u"Text/\uFF01.xhtml"},  // code units, not code points
        {u"Zzz/a.xhtml", u"Aaa/b.xhtml"},                  // only the file name counts
    };
    for (const auto& c : ordered) {
        const auto a = std::make_unique<epub::epubImageResource>(base(), base() + u"/" + c.first);
        const auto b = std::make_unique<epub::epubImageResource>(base(), base() + u"/" + c.second);
        EXPECT_TRUE(a->isBefore(*b)) << u8(c.first) << " < " << u8(c.second);
        EXPECT_FALSE(b->isBefore(*a)) << u8(c.second) << " < " << u8(c.first);
    }
    // Equal file names in different folders: neither is before the other, as a strict ordering
    // used for sorting requires.
    const auto a = make("Text/Part.xhtml");
    const auto same = make("Other/Part.xhtml");
    EXPECT_FALSE(a->isBefore(*same));
    EXPECT_FALSE(same->isBefore(*a));
}

TEST_F(Resource, RemoveFileDeletesOnlyWhatExistsAndFreesTheLock) {
    const auto resource = make("Images/secimage.jpg");
    testsupport::writeFile(u8(resource->fullPath()), "jpeg");

    EXPECT_TRUE(resource->removeFile());
    EXPECT_FALSE(testsupport::exists(u8(resource->fullPath())));
    EXPECT_FALSE(resource->removeFile()) << "no file any more";

    resource->setLockTimeout(std::chrono::milliseconds(50));
    ASSERT_TRUE(resource->tryLock()) << "the lock must be free again";
    resource->unlock();
}

TEST_F(Resource, RemoveFileGivesUpWhileAnotherHolderHasTheLock) {
    const auto resource = make("Images/secimage.jpg");
    const std::string file = u8(resource->fullPath());
    testsupport::writeFile(file, "jpeg");
    // The lower bound checked below is 250 ms, 50 ms under this timeout, so a slightly early
    // wake-up does not fail the test.
    resource->setLockTimeout(std::chrono::milliseconds(300));
    {
        OtherHolder holder(resource->identifier());
        const auto start = Clock::now();
        EXPECT_FALSE(resource->removeFile());
        EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(250));
        EXPECT_TRUE(testsupport::exists(file));
        EXPECT_FALSE(resource->tryLock());
    }
    EXPECT_TRUE(resource->removeFile()) << "released by the other holder";
    EXPECT_FALSE(testsupport::exists(file));
}

TEST_F(Resource, WaitsFiveSecondsForTheLockByDefault) {
    const auto resource = make("Images/secimage.jpg");
    testsupport::writeFile(u8(resource->fullPath()), "jpeg");
    OtherHolder holder(resource->identifier());
    const auto start = Clock::now();
    EXPECT_FALSE(resource->removeFile());
    const auto waited = Clock::now() - start;
    // The bounds bracket five seconds: 4.9 s tolerates an early wake-up, and 9 s leaves room for a
    // slow machine yet still fails if the wait were made twice (10 s).
    EXPECT_GE(waited, std::chrono::milliseconds(4900));
    EXPECT_LT(waited, std::chrono::milliseconds(9000));
}

TEST_F(Resource, LockIsNamedByTheIdentifierAndRemovedWithTheResource) {
    std::u16string id;
    {
        const auto resource = make("Images/secimage.jpg");
        // Copied out because the last check needs the name after the resource is gone.
        id = resource->identifier();
        EXPECT_TRUE(booktest::shmHasEntryFor(id));
        resource->setLockTimeout(std::chrono::milliseconds(50));
        ASSERT_TRUE(resource->tryLock());
        // Destroyed while holding its lock: the lock goes with it.
    }
    EXPECT_FALSE(booktest::shmHasEntryFor(id));
}

TEST_F(Resource, NoSharedMemoryMeansNoResource) {
    const std::u16string base = this->base();
    const int result = booktest::runWithPrivateShm(
        [&base] {
            // The lambda reports through its return value, which comes back as result, so the
            // outcome is judged outside the private mount.
            try {
                epub::epubImageResource resource(base, base + u"/Images/secimage.jpg");
            } catch (const epub::epubCantGetResourceMutex& e) {
                return std::u16string(e.message()) == u"epubResource constructor" ? 0 : 2;
            }
            return 1;
        },
        true);
    if (result == booktest::kIsolationUnavailable) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(result, 0) << "1: no exception, 2: wrong message";
}

}  // namespace
