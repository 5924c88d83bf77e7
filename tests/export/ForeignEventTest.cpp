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
    // Before the host starts, another user's event under its name, signalled and open to all:
    // nobody's for a host run as root, root's for a host run as nobody. `name` receives it.
    void plantEventBeforeStart(bool hostUnprivileged, std::string& name) {
        beforeStart_ = [&name, hostUnprivileged](pid_t pid) {
            name = platform::cancelEventName(pid);
            if (!hostUnprivileged) {
                ASSERT_TRUE(testsupport::plantForeignSemaphore(name, 1));
                return;
            }
            ASSERT_EQ(platform::SemaphoreFile::create(name, 1), platform::SemaphoreCreation::Created);
            ASSERT_EQ(::chmod(platform::SemaphoreFile::path(name).c_str(), 0666), 0);
        };
    }
};

TEST_F(ForeignEventTest, AnotherUsersEventIsIgnoredAndReportedOnce) {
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
        plantEventBeforeStart(c.hostUnprivileged, name);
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

// With its name taken, the host makes its event under a name of its own, and a cancel still
// finds it: the script's SignalCancel() (as epubhost --cancel PID does, by the process id)
// cancels the export, while the other user's event is never touched.
TEST_F(ForeignEventTest, AHostWhoseNameIsTakenCanStillBeCancelled) {
    const std::string script = workDir() + "/cancel.lua";
    writeFile(script, R"(
local book = MakeEPub(arg[1])
book:InsertImage(arg[2], "Page")
io.write("signalled ", tostring(SignalCancel()), "\n")
io.write("closed ", tostring(book:Close()), "\n")
)");
    const std::string image = workDir() + "/small.jpg";
    writeFile(image, readFile(exporttest::fixture("small.jpg")));
    for (const bool hostUnprivileged : {true, false}) {
        SCOPED_TRACE(hostUnprivileged ? "host as nobody" : "host as root");
        std::string name;
        plantEventBeforeStart(hostUnprivileged, name);
        const auto result = finishHost(startScript(script, {target_, image}, hostUnprivileged));
        beforeStart_ = nullptr;
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(faulttest::line(result.out, "signalled"), "signalled true") << result.err;
        EXPECT_EQ(faulttest::line(result.out, "closed"), "closed false") << result.err;
        EXPECT_NE(result.err.find("this host uses " + name + "."), std::string::npos) << result.err;
        EXPECT_FALSE(exists(target_));
        EXPECT_EQ(testsupport::semaphoreCount(name), 1);
        platform::SemaphoreFile::remove(name);
        EXPECT_EQ(shmEntries(), std::vector<std::string>{}) << "the host's own event stayed";
        EXPECT_EQ(tempEntries(), std::vector<std::string>{});
    }
}

}  // namespace
