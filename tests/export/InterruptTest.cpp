// The host interrupted by SIGINT, SIGTERM or SIGHUP at each stage of its work: it ends with the
// interrupted status, and leaves neither a working folder, archive, copy or lock of its own nor
// a written or changed target.
#include <fcntl.h>
#include <signal.h>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/filesystem.hpp>
#include <chrono>
#include <functional>
#include <regex>
#include <thread>

#include "FaultFixture.h"

using testsupport::exists;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

namespace fs = boost::filesystem;

// Imports the images of arg[2]... as pages into the book of arg[1], then closes it.
const char importingScript[] = R"(
local book = MakeEPub(arg[1])
for i = 2, #arg do book:InsertImage(arg[i], "Page") end
book:Close()
)";

// Different files, each its own resource, for the importing stage to go on long enough.
constexpr int kImportedImages = 6;
constexpr size_t kImportedImageBytes = 16 << 20;

const char extractingScript[] = R"(
FromEPub(arg[1], arg[2])
)";

const char comparingScript[] = R"(
CompareEPubs(arg[1], arg[2])
)";

// A copy of an archive that the zip reader works on: its name is four groups of hex digits.
bool readerCopyIn(const std::string& folder) {
    static const std::regex copy(R"([0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4})");
    boost::system::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (std::regex_match(it->path().filename().string(), copy)) return true;
    return false;
}

// Pages in the working folders of the temporary directory.
int importedImages(const std::string& folder) {
    int count = 0;
    boost::system::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        count += it->path().filename().string().rfind("secimage", 0) == 0;
    return count;
}

enum class Stage { Importing, Zipping, CopyingBesideTarget, Extracting, Comparing };

struct Case {
    const char* label;
    Stage stage;
    int signal;
};

const Case kCases[] = {
    {"importing, SIGINT", Stage::Importing, SIGINT},
    {"importing, SIGHUP", Stage::Importing, SIGHUP},
    {"zipping, SIGINT", Stage::Zipping, SIGINT},
    {"zipping, SIGTERM", Stage::Zipping, SIGTERM},
    {"zipping, SIGHUP", Stage::Zipping, SIGHUP},
    {"copying beside the target, SIGTERM", Stage::CopyingBesideTarget, SIGTERM},
    {"FromEPub, SIGTERM", Stage::Extracting, SIGTERM},
    {"FromEPub, SIGINT", Stage::Extracting, SIGINT},
    {"CompareEPubs, SIGINT", Stage::Comparing, SIGINT},
    {"CompareEPubs, SIGHUP", Stage::Comparing, SIGHUP},
};

// Longer than any of the runs takes to its end uninterrupted: only a host that hangs reaches it.
constexpr std::chrono::seconds kHangLimit{120};

class InterruptTest : public faulttest::FaultTest {
protected:
    void SetUp() override {
        FaultTest::SetUp();
        std::string why;
        if (!isolate(why)) GTEST_SKIP() << why;
        prepareTarget();
        image_ = workDir() + "/large.jpg";
        // Large enough that each stage lasts long enough to be caught at it.
        exporttest::writeNoiseFile(image_, 64 << 20);
    }

    // Runs `script`, sends `signal` as soon as `caught` holds, and waits for the host's end.
    // False when the host ended before the moment came.
    bool interruptWhen(const std::string& script, const std::vector<std::string>& args,
                       const std::function<bool()>& caught, int signal, faulttest::HostResult& result) {
        const pid_t pid = startScript(script, args, false);
        if (pid <= 0) return false;
        const auto deadline = std::chrono::steady_clock::now() + kHangLimit;
        bool seen = false;
        while (!(seen = caught()) && std::chrono::steady_clock::now() < deadline) {
            siginfo_t info{};
            if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
                break;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        ::kill(pid, signal);
        // A host that does not end is killed, so that the test fails instead of hanging.
        std::thread guard([pid, deadline] {
            while (std::chrono::steady_clock::now() < deadline + kHangLimit) {
                siginfo_t info{};
                // Ended, or already reaped by the wait below.
                if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == pid)
                    return;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            ::kill(pid, SIGKILL);
        });
        result = finishHost(pid);
        guard.join();
        return seen;
    }

    // An uninterrupted export of the large image to `target`.
    void exportLargeBook(const std::string& target) {
        const auto result = runHost({target, image_, "Large"});
        ASSERT_EQ(faulttest::line(result.out, "close"), "close true Close:OK") << result.err;
    }

    std::string image_;
};

TEST_F(InterruptTest, LeavesNothingAtAnyStage) {
    const std::string script = workDir() + "/stage.lua";
    const std::string images = workDir() + "/images";
    const std::string second = workDir() + "/second.epub";
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> args{target_, image_, "Large"};
        std::function<bool()> caught;
        std::string scriptPath = workDir() + "/book.lua";
        std::string previous;
        fs::remove_all(images);
        fs::remove(second);
        fs::remove(target_);
        switch (c.stage) {
            case Stage::Importing:
                writeFile(script, importingScript);
                scriptPath = script;
                args = {target_};
                for (int i = 0; i < kImportedImages; ++i) {
                    args.push_back(workDir() + "/import" + std::to_string(i) + ".jpg");
                    if (!exists(args.back())) exporttest::writeNoiseFile(args.back(), kImportedImageBytes, 100 + i);
                }
                caught = [&] { return importedImages(tempDir()) >= 2; };
                break;
            case Stage::Zipping:
                caught = [&] { return exporttest::libzipIsWriting(tempDir()); };
                break;
            case Stage::CopyingBesideTarget:
                // With the temporary directory on a file system of its own, the finished archive
                // is copied beside the target and then renamed over it.
                mountTmpfs(tempDir(), "256m");
                writeFile(target_, "previous book");
                caught = [&] { return entries(outDir_).size() > 1; };
                break;
            case Stage::Extracting:
                exportLargeBook(target_);
                fs::create_directories(images);
                writeFile(script, extractingScript);
                scriptPath = script;
                args = {target_, images};
                caught = [&] { return readerCopyIn(tempDir()); };
                break;
            case Stage::Comparing:
                exportLargeBook(target_);
                fs::copy_file(target_, second);
                writeFile(script, comparingScript);
                scriptPath = script;
                args = {target_, second};
                caught = [&] { return readerCopyIn(tempDir()); };
                break;
        }
        if (exists(target_)) previous = readFile(target_);
        const auto outBefore = entries(outDir_);

        faulttest::HostResult result;
        ASSERT_TRUE(interruptWhen(scriptPath, args, caught, c.signal, result)) << "the stage was never seen";
        EXPECT_EQ(result.status, 128 + c.signal) << result.err;
        EXPECT_NE(result.err.find("epubhost: interrupted by"), std::string::npos) << result.err;

        EXPECT_EQ(tempEntries(), std::vector<std::string>{});
        EXPECT_EQ(shmEntries(), std::vector<std::string>{}) << "locks or the cancellation event left";
        EXPECT_EQ(entries(outDir_), outBefore);
        if (!previous.empty()) {
            EXPECT_TRUE(readFile(target_) == previous) << "the target was changed";
        }
        if (c.stage == Stage::Extracting) {
            EXPECT_EQ(entries(images), std::vector<std::string>{});
        }
        if (c.stage == Stage::CopyingBesideTarget) unmountLast();
    }
}

// A script whose output goes to a reader that has gone (a pager the user quit) stops at its next
// print as if interrupted, leaving nothing of its own: no working folder, lock or event.
TEST_F(InterruptTest, AClosedOutputPipeStopsTheHostAndLeavesNothing) {
    const std::string script = workDir() + "/printing.lua";
    writeFile(script, R"(
local book = MakeEPub(arg[1])
book:InsertImage(arg[2], "Page")
io.write("ready\n")
io.stdout:flush()
for i = 1, 100000000 do io.write("line ", i, "\n") end
book:Close()
)");
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const std::string host = testsupport::buildPath("epubhost");
    const std::string err = workDir() + "/stderr";
    const std::string temp = tempDir();
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (errFd < 0 || ::dup2(out[1], 1) < 0 || ::dup2(errFd, 2) < 0 || ::setenv("TMPDIR", temp.c_str(), 1) != 0)
            ::_exit(126);
        ::close(out[0]);
        // The default disposition, as a shell gives it.
        ::signal(SIGPIPE, SIG_DFL);
        ::execl(host.c_str(), host.c_str(), script.c_str(), target_.c_str(), image_.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    FILE* reader = ::fdopen(out[0], "r");
    ASSERT_NE(reader, nullptr);
    char line[256] = {};
    while (std::fgets(line, sizeof line, reader) && std::string(line) != "ready\n") {
    }
    EXPECT_EQ(std::string(line), "ready\n");
    std::fclose(reader);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGPIPE);
    EXPECT_NE(readFile(err).find("epubhost: interrupted by Broken pipe"), std::string::npos) << readFile(err);
    EXPECT_FALSE(exists(target_));
    EXPECT_EQ(tempEntries(), std::vector<std::string>{});
    EXPECT_EQ(shmEntries(), std::vector<std::string>{}) << "locks or the cancellation event left";
}

}  // namespace
