// A cancellation event that another user made under the host's name, signalled, as someone who
// wants to cancel every export of others would leave it: the host ignores it, says so once,
// and its exports go on.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <boost/filesystem.hpp>
#include <sstream>

#include "FaultFixture.h"
#include "platform/CancelEvent.h"
#include "platform/SemaphoreFile.h"

using testsupport::exists;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

size_t linesContaining(const std::string& text, const std::string& part) {
    std::istringstream lines(text);
    size_t count = 0;
    for (std::string line; std::getline(lines, line);) count += line.find(part) != std::string::npos;
    return count;
}

class ForeignEventTest : public faulttest::FaultTest {
protected:
    void SetUp() override {
        FaultTest::SetUp();
        std::string why;
        if (!isolate(why) || !canRunUnprivileged(why)) GTEST_SKIP() << why;
        prepareTarget();
        giveAway(tempDir());
        giveAway(outDir_);
    }
};

TEST_F(ForeignEventTest, AnotherUsersEventIsIgnoredAndReportedOnce) {
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    struct Case {
        const char* label;
        bool hostUnprivileged;  // else the host runs as root and the event is nobody's
    };
    const Case cases[] = {
        {"host as nobody, event made by root", true},
        {"host as root, event made by nobody", false},
    };
    const std::string image = workDir() + "/small.jpg";
    writeFile(image, readFile(exporttest::fixture("small.jpg")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        boost::filesystem::remove(target_);
        std::string name;
        beforeStart_ = [&](pid_t pid) {
            name = platform::cancelEventName(pid);
            ASSERT_EQ(platform::SemaphoreFile::create(name, 1), platform::SemaphoreCreation::Created);
            const std::string path = platform::SemaphoreFile::path(name);
            ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
            if (!c.hostUnprivileged) {
                ASSERT_EQ(::chown(path.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
            }
        };
        const auto result = runHost({target_, image, "Page"}, c.hostUnprivileged);
        beforeStart_ = nullptr;
        ASSERT_FALSE(name.empty());

        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(faulttest::line(result.out, "close"), "close true Close:OK") << result.err;
        EXPECT_TRUE(exists(target_));
        // The host says once that it runs without an event, the plug-in once that it ignores
        // the one it finds; each as a line and as a log record (the log is standard error).
        const std::string hostLine = "epubhost: the cancellation event " + name + " belongs to another user";
        EXPECT_EQ(linesContaining(result.err, hostLine), 2u) << result.err;
        const std::string pluginLine = "Error:Cancellation event of another user ignored \"" + name + "\"";
        EXPECT_EQ(faulttest::errorLines(result.err), std::vector<std::string>{pluginLine}) << result.err;
        EXPECT_EQ(linesContaining(result.err, pluginLine), 2u) << result.err;

        // Neither used up nor removed: it was never touched.
        EXPECT_EQ(testsupport::semaphoreCount(name), 1);
        platform::SemaphoreFile::remove(name);
        EXPECT_EQ(shmEntries(), std::vector<std::string>{});
        EXPECT_EQ(tempEntries(), std::vector<std::string>{});
    }
}

}  // namespace
