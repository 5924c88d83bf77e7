// Cancellation as the host gives it: a second host program signals the first one's event while
// that one's script is in Close.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "ExportFixture.h"
#include "platform/CancelEvent.h"

using testsupport::exists;
using testsupport::readFile;

namespace {

const std::string kHost = testsupport::buildPath("epubhost");

// Exports one large picture book, says how Close ended, then waits for a line on its input
// before it lets the book go.
const char closingScript[] = R"(
local target, image = arg[1], arg[2]
local results = {}
function CallBack(text) results[#results + 1] = text end
local book = MakeEPub(target)
assert(book:InsertImage(image, "Large"))
results = {}
local closed = book:Close()
io.write("closed ", tostring(closed), " ", table.concat(results, ","), "\n")
io.stdout:flush()
io.read("*l")
book = nil
collectgarbage("collect")
)";

int exitStatus(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// epubhost with its standard input and output on pipes and standard error in a file.
struct RunningHost {
    pid_t pid = -1;
    FILE* input = nullptr;
    FILE* output = nullptr;

    RunningHost(const std::vector<std::string>& args, const std::string& errorFile) {
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) return;
        std::vector<std::string> all{kHost};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& arg : all) argv.push_back(arg.data());
        argv.push_back(nullptr);
        pid = ::fork();
        if (pid == 0) {
            const int err = ::open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (err < 0 || ::dup2(in[0], 0) < 0 || ::dup2(out[1], 1) < 0 || ::dup2(err, 2) < 0)
                ::_exit(127);
            ::close(in[1]);
            ::close(out[0]);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        input = ::fdopen(in[1], "w");
        output = ::fdopen(out[0], "r");
    }
    // A host left waiting by a failed check reads the end of its input and exits.
    ~RunningHost() {
        if (input) std::fclose(input);
        if (output) std::fclose(output);
        if (pid > 0) exitStatus(pid);
    }
    RunningHost(const RunningHost&) = delete;
    RunningHost& operator=(const RunningHost&) = delete;

    // The next line that starts with `prefix`, or "" when the output ends first.
    std::string lineStartingWith(const std::string& prefix) {
        char buffer[4096];
        while (std::fgets(buffer, sizeof buffer, output)) {
            const std::string line(buffer);
            if (line.compare(0, prefix.size(), prefix) == 0) return line;
        }
        return {};
    }
    int finish() {
        std::fputs("\n", input);
        std::fclose(input);
        input = nullptr;
        const int status = exitStatus(pid);
        pid = -1;
        return status;
    }
};

class HostCancelTest : public exporttest::ExportTest {};

TEST_F(HostCancelTest, CancelFromAnotherHostWhileCloseRuns) {
    const std::string script = workDir() + "/close.lua";
    testsupport::writeFile(script, closingScript);
    // Large enough that writing the archive outlasts starting the second host many times over.
    const std::string image = workDir() + "/large.jpg";
    exporttest::writeNoiseFile(image, 64 << 20);
    const std::string target = workDir() + "/book.epub";
    const std::string errors = workDir() + "/stderr";

    RunningHost host({script, target, image}, errors);
    ASSERT_GT(host.pid, 0);
    ASSERT_NE(host.output, nullptr);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!exporttest::libzipIsWriting(tempDir())) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the archive was never written";
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    const pid_t canceller = ::fork();
    ASSERT_GE(canceller, 0);
    if (canceller == 0) {
        ::execl(kHost.c_str(), kHost.c_str(), "--cancel", std::to_string(host.pid).c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    EXPECT_EQ(exitStatus(canceller), 0);

    EXPECT_EQ(host.lineStartingWith("closed "), "closed false Close:FALSE\n");
    // The host is still running with the book open: the signal is used up, no target was
    // written, and only the working folder is left in the temporary directory.
    EXPECT_EQ(platform::cancelEventCount(host.pid), 0);
    EXPECT_FALSE(exists(target));
    for (const auto& entry : tempEntries())
        EXPECT_EQ(entry.find("archive.epub"), std::string::npos) << "temporary archive left: " << entry;

    const pid_t hostPid = host.pid;
    EXPECT_EQ(host.finish(), 0) << readFile(errors);
    const std::string eventName = platform::cancelEventName(hostPid);
    EXPECT_NE(readFile(errors).find("Canceled() :" + eventName), std::string::npos)
        << readFile(errors);
    EXPECT_EQ(tempEntries(), std::vector<std::string>{});
    // Other tests may run beside this one, so only the host's own event is looked for.
    for (const auto& entry : newShmEntries())
        EXPECT_EQ(entry.find(eventName), std::string::npos) << entry;
}

}  // namespace
