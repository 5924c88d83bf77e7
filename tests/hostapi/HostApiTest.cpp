// The cancellation event and the plug-in's place as a host in any language meets them: the
// event through plain POSIX semaphore calls, its name in a caller's buffer.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <limits>
#include <string>

#include "TestSupport.h"
#include "hostapi/epubhost.h"

namespace {

class HostCancelEvent : public testsupport::PrivateTempTest {
protected:
    void TearDown() override {
        epub_cancel_event_remove(pid_);
        PrivateTempTest::TearDown();
    }
    int count() const { return testsupport::semaphoreCount(name_); }
    const pid_t pid_ = ::getpid();
    const std::string name_ = "Local\\PIXMERGE_CANCELED_EVENT_" + std::to_string(pid_);
};

// What a host that does not link the library sees: the event is an ordinary named semaphore,
// private to the user, not signalled; a signal is one count; removing it removes the name.
TEST_F(HostCancelEvent, IsAPosixSemaphoreOfTheDocumentedNameAndMode) {
    ASSERT_EQ(epub_cancel_event_create(pid_), EPUB_CANCEL_EVENT_CREATED);
    struct stat info;
    ASSERT_EQ(::stat(("/dev/shm/sem." + name_).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(info.st_uid, ::geteuid());
    EXPECT_EQ(count(), 0);

    EXPECT_EQ(epub_cancel_event_signal(pid_), 1);
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(epub_cancel_event_create(pid_), EPUB_CANCEL_EVENT_CREATED) << "a stale event is replaced";
    EXPECT_EQ(count(), 0) << "and its signal goes with it";

    epub_cancel_event_remove(pid_);
    EXPECT_EQ(count(), -1);
    EXPECT_FALSE(testsupport::listShm().count("sem." + name_));
    // No process can have the largest pid, so no test running beside this one owns that event.
    EXPECT_EQ(epub_cancel_event_signal(std::numeric_limits<pid_t>::max()), 0) << "no such event";
}

TEST(HostCancelEventName, IsWrittenAsSnprintfWould) {
    const std::string name = "Local\\PIXMERGE_CANCELED_EVENT_4711";
    struct Case {
        size_t size;
        std::string written;
    };
    const Case cases[] = {
        {1, ""}, {5, "Loca"}, {name.size(), name.substr(0, name.size() - 1)}, {name.size() + 1, name}, {64, name},
    };
    for (const Case& c : cases) {
        char buffer[64];
        std::fill(std::begin(buffer), std::end(buffer), '#');
        EXPECT_EQ(epub_cancel_event_name(4711, buffer, c.size), name.size());
        EXPECT_EQ(std::string(buffer), c.written) << "size " << c.size;
    }
    EXPECT_EQ(epub_cancel_event_name(4711, nullptr, 0), name.size()) << "the length alone";
}

TEST(HostPluginPath, NamesThePluginBuiltBesideTheLibrary) {
    const char* path = epub_plugin_path();
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(std::string(path), std::string(EPUB_BUILD_DIR) + "/libepubplugin.so");
}

}  // namespace
