// The host killed in the middle of Close: the target is the previous book or nothing, never a
// part of one, and what the killed host left does not disturb the next export to that target.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/filesystem.hpp>
#include <chrono>
#include <functional>
#include <regex>
#include <thread>

#include "FaultFixture.h"
#include "platform/CancelEvent.h"

using testsupport::exists;
using testsupport::readFile;

namespace {

namespace fs = boost::filesystem;

class KilledCloseTest : public faulttest::FaultTest {
protected:
    void SetUp() override {
        FaultTest::SetUp();
        std::string why;
        if (!isolate(why)) GTEST_SKIP() << why;
        prepareTarget();
        image_ = workDir() + "/large.jpg";
        // Large enough that writing and copying the archive take long enough to be caught at it.
        exporttest::writeNoiseFile(image_, 64 << 20);
    }

    // Exports a small book to the target; its bytes, or "" when that failed.
    std::string exportSmallBook(const std::string& title) {
        const auto result = runHost({target_, exporttest::fixture("small.jpg"), title});
        EXPECT_EQ(faulttest::line(result.out, "close"), "close true Close:OK") << result.err;
        return exists(target_) ? readFile(target_) : std::string();
    }

    // Starts the large export, kills it with SIGKILL as soon as `caught` holds. False when the
    // host ended first or the moment never came.
    bool killWhen(const std::function<bool()>& caught) {
        const pid_t pid = startHost({target_, image_, "Large"});
        if (pid <= 0) return false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        bool seen = false;
        while (!(seen = caught()) && std::chrono::steady_clock::now() < deadline) {
            siginfo_t info{};
            if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
                break;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ::kill(pid, SIGKILL);
        const auto result = finishHost(pid);
        EXPECT_EQ(result.status, 128 + SIGKILL) << result.err;
        killedPid_ = pid;
        return seen;
    }

    // The top-level names of the temporary directory: all of them the killed host's own.
    std::vector<std::string> leftInTemp() const {
        std::vector<std::string> names;
        for (const auto& entry : tempEntries())
            if (entry.find('/') == std::string::npos) names.push_back(entry);
        std::sort(names.begin(), names.end());
        return names;
    }

    // Expects /dev/shm to hold only the killed host's named locks and its cancellation event.
    void expectOnlyKilledHostsNames(const std::vector<std::string>& names) const {
        const std::regex lock(R"(sem\.[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12})");
        const std::string event = "sem." + platform::cancelEventName(killedPid_);
        for (const auto& name : names)
            EXPECT_TRUE(name == event || std::regex_match(name, lock)) << name;
    }

    // What the killed host left in the temporary directory, beside the target and in /dev/shm
    // goes; nothing else is there.
    void cleanUpAfterTheKilledHost(const std::vector<std::string>& besideTarget) {
        for (const auto& name : leftInTemp()) fs::remove_all(tempDir() + "/" + name);
        for (const auto& name : besideTarget) fs::remove(outDir_ + "/" + name);
        for (const auto& name : shmEntries()) fs::remove("/dev/shm/" + name);
        EXPECT_EQ(tempEntries(), std::vector<std::string>{});
        EXPECT_EQ(shmEntries(), std::vector<std::string>{});
    }

    // The next export to the same target in the same temporary directory succeeds with a
    // whole book, and leaves what the killed host left exactly as it was.
    void expectNextExportUndisturbed(const std::vector<std::string>& besideTarget) {
        const auto temp = tempEntries();
        const auto shm = shmEntries();
        const std::string written = exportSmallBook("Again");
        ASSERT_FALSE(written.empty());
        bool hasImage = false;
        for (const auto& entry : exporttest::readArchive(target_))
            if (entry.name == "OEBPS/Images/secimage.jpg") {
                hasImage = true;
                EXPECT_EQ(entry.data, readFile(exporttest::fixture("small.jpg")));
            }
        EXPECT_TRUE(hasImage);
        EXPECT_EQ(tempEntries(), temp);
        EXPECT_EQ(shmEntries(), shm);
        std::vector<std::string> expectedBeside = besideTarget;
        expectedBeside.push_back("book.epub");
        std::sort(expectedBeside.begin(), expectedBeside.end());
        EXPECT_EQ(entries(outDir_), expectedBeside);
    }

    std::string image_;
    pid_t killedPid_ = -1;
};

TEST_F(KilledCloseTest, KilledWhileTheArchiveIsWritten) {
    for (const bool hadPrevious : {false, true}) {
        SCOPED_TRACE(hadPrevious ? "previous book at the target" : "no previous book");
        fs::remove(target_);
        const std::string previous = hadPrevious ? exportSmallBook("First") : std::string();
        ASSERT_EQ(previous.empty(), !hadPrevious);

        ASSERT_TRUE(killWhen([&] { return exporttest::libzipIsWriting(tempDir()); }))
            << "the archive was never seen being written";
        if (hadPrevious)
            EXPECT_TRUE(readFile(target_) == previous) << "the previous book was replaced";
        else
            EXPECT_FALSE(exists(target_));
        EXPECT_EQ(entries(outDir_), hadPrevious ? std::vector<std::string>{"book.epub"} : std::vector<std::string>{});

        // Left: the working folder with the archive the zip library was writing in it, the named
        // locks of the pages and the picture, and the host's cancellation event.
        const auto left = leftInTemp();
        ASSERT_EQ(left.size(), 1u) << ::testing::PrintToString(left);
        EXPECT_TRUE(fs::is_directory(tempDir() + "/" + left[0]));
        EXPECT_TRUE(std::regex_match(left[0], std::regex(R"(epubConverter_[0-9a-f]{8}\.tmp)"))) << left[0];
        EXPECT_EQ(testsupport::archivesBeingWritten(tempDir()).size(), 1u);
        const auto shm = shmEntries();
        EXPECT_EQ(shm.size(), 3u) << ::testing::PrintToString(shm);
        expectOnlyKilledHostsNames(shm);

        expectNextExportUndisturbed({});
        cleanUpAfterTheKilledHost({});
    }
}

TEST_F(KilledCloseTest, KilledWhileTheBookIsCopiedToAnotherFileSystem) {
    // With the temporary directory on a file system of its own, the finished archive is copied
    // beside the target and then renamed over it.
    mountTmpfs(tempDir(), "256m");
    const std::string previous = exportSmallBook("First");
    ASSERT_FALSE(previous.empty());

    std::vector<std::string> beside;
    const auto copying = [&] {
        beside.clear();
        for (const auto& name : entries(outDir_))
            if (name != "book.epub") beside.push_back(name);
        return !beside.empty();
    };
    ASSERT_TRUE(killWhen(copying)) << "the copy beside the target was never seen";
    EXPECT_TRUE(readFile(target_) == previous) << "the previous book was replaced";
    copying();
    ASSERT_EQ(beside.size(), 1u) << ::testing::PrintToString(beside);
    EXPECT_TRUE(std::regex_match(beside[0], std::regex(R"(epubConverter_\w{6}\.tmp)"))) << beside[0];

    // The working folder, with the finished archive in it, is left in the temporary directory.
    const auto left = leftInTemp();
    ASSERT_EQ(left.size(), 1u) << ::testing::PrintToString(left);
    EXPECT_TRUE(std::regex_match(left[0], std::regex(R"(epubConverter_[0-9a-f]{8}\.tmp)"))) << left[0];
    EXPECT_TRUE(exists(tempDir() + "/" + left[0] + "/archive.epub"));
    expectOnlyKilledHostsNames(shmEntries());

    expectNextExportUndisturbed(beside);
    cleanUpAfterTheKilledHost(beside);
    EXPECT_EQ(entries(outDir_), std::vector<std::string>{"book.epub"});
}

}  // namespace
