// The host stand-in as a program: options, exit status, logging and its cancellation event.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "PluginTestSupport.h"
#include "support/FixturePaths.h"
#include "platform/CancelEvent.h"

using testsupport::readFile;
using testsupport::writeFile;

namespace {

const std::string kHost = testsupport::buildPath("epubhost");

// Runs epubhost as a child process and looks at it from outside. Each start() empties the two
// output files, so out() and err() tell only about the host started last.
class HostProgramTest : public testsupport::PrivateTempTest {
protected:
    // Starts epubhost with `args` in the work folder; standard output and error go to files.
    pid_t start(const std::vector<std::string>& args) {
        const std::string out = workDir() + "/stdout";
        const std::string err = workDir() + "/stderr";
        const std::string dir = workDir();
        std::vector<std::string> all{kHost};
        all.insert(all.end(), args.begin(), args.end());
        // The pointers lead into the strings of `all`, which must not change from here until
        // execv. The list has to end with a null pointer, as execv gets no count.
        std::vector<char*> argv;
        for (std::string& arg : all) argv.push_back(arg.data());
        argv.push_back(nullptr);
        const pid_t pid = fork();
        // Only the child comes in here. It leaves with _exit, not exit, so that it neither runs
        // the test program's exit handlers nor writes out its buffered output a second time. 127
        // is a status that no test expects, so a host that could not be started shows up as a
        // failure.
        if (pid == 0) {
            const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (outFd < 0 || errFd < 0 || dup2(outFd, 1) < 0 || dup2(errFd, 2) < 0 || chdir(dir.c_str()) != 0) _exit(127);
            // Returns only if the program could not be run. There is no shell in between, so an
            // argument with spaces arrives in one piece.
            execv(argv[0], argv.data());
            _exit(127);
        }
        return pid;
    }

    // The exit status, or 128 + the signal that ended it.
    static int wait(pid_t pid) {
        // Blocks until the child has ended and also collects it, so its process number no longer
        // stands for a process. A host ended by SIGTERM, signal 15, gives 128 + 15 = 143, as it
        // would in a shell.
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // The output is complete when this returns. Tests that have to act while the host runs call
    // start() and wait() themselves.
    int run(const std::vector<std::string>& args) { return wait(start(args)); }

    std::string script(const std::string& name, const std::string& text) {
        const std::string path = workDir() + "/" + name;
        writeFile(path, text);
        return path;
    }

    // Waits until the host `pid` has created its cancellation event.
    static bool eventAppears(pid_t pid) {
        // 500 tries with 10 ms between them, so about 5 seconds. A count below 0 means that there
        // is no event; 0 is already an event, one that has not been signalled. Giving up with
        // false lets a test fail instead of hanging.
        for (int i = 0; i < 500; ++i) {
            if (platform::cancelEventCount(pid) >= 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    std::string out() const { return readFile(workDir() + "/stdout"); }
    std::string err() const { return readFile(workDir() + "/stderr"); }
};

// Waits for the file "go" in the current folder, then runs `then`.
// Waits for the file "go" without os.execute: system() ignores SIGINT and SIGQUIT while its
// command runs, so a signal that arrived then would be lost and the host would wait forever.
std::string waitingScript(const std::string& then) {
    // The inner loop burns 0.01 seconds of processor time between two looks at the file. "go" has
    // no folder, so it is looked for in the work folder, which start() makes current for the host.
    // If `then` is empty, the script just ends once the file is there.
    return "while not io.open('go') do local t = os.clock() while os.clock() - t < 0.01 do end end\n" +
           then;
}

TEST_F(HostProgramTest, RunsTheScriptWithItsArguments) {
    const std::string path = script("args.lua",
                                    "print(arg[0], arg[1], arg[2], #arg, select('#', ...), ...)\n"
                                    "assert(type(ePubExporter) == 'table' and type(SignalCancel) == 'function')\n");
    EXPECT_EQ(0, run({path, "one", "two words"}));
    // print puts tabs between its values: the script's path, the two arguments, #arg, the count of
    // `...` and then `...` itself. #arg is 2 because arg[0] does not count. The first line of the
    // output comes before anything the script prints.
    EXPECT_EQ("registered - ePub plug-in\n" + path + "\tone\ttwo words\t2\t2\tone\ttwo words\n", out());
    EXPECT_EQ("", err());
}

TEST_F(HostProgramTest, ManyArgumentsReachTheScriptOrFailClearly) {
    // Far more arguments than Lua's few guaranteed stack slots; the last count is beyond any Lua stack.
    const std::string path = script("count.lua",
                                    "local n = select('#', ...)\n"
                                    "assert(n == #arg and select(n, ...) == 'a' .. n and arg[n] == 'a' .. n)\n"
                                    "print(n)\n");
    for (const int count : {300, 5000, 9000}) {
        // The arguments are "a1", "a2" and so on, so the script can tell from its own count what
        // the last one must be.
        std::vector<std::string> args{path};
        for (int i = 1; i <= count; ++i) args.push_back("a" + std::to_string(i));
        if (count < 9000) {
            EXPECT_EQ(0, run(args)) << count << err();
            EXPECT_EQ("registered - ePub plug-in\n" + std::to_string(count) + "\n", out());
        } else {
            // Status 1, like an error in the script, and not the 2 that bad options give.
            EXPECT_EQ(1, run(args));
            EXPECT_NE(std::string::npos, err().find("too many arguments to script")) << err();
        }
    }
}

TEST_F(HostProgramTest, FailsWithTheLuaErrorMessage) {
    struct Case {
        std::string script;
        std::string message;
    };
    // An error while running, one while parsing, and an error value without a text, for which the
    // host prints a substitute. All of them end with status 1.
    const Case cases[] = {
        {"error('the script gave up')", "the script gave up"},
        {"this is not Lua", "'=' expected"},
        {"error({})", "(error object is not a string)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(1, run({script("fails.lua", c.script)})) << c.script;
        EXPECT_NE(std::string::npos, err().find(c.message)) << err();
    }
    // A script that cannot be found counts as a failed script, with status 1, and not as a bad
    // option.
    EXPECT_EQ(1, run({workDir() + "/missing.lua"}));
    EXPECT_NE(std::string::npos, err().find("missing.lua")) << err();
}

TEST_F(HostProgramTest, RejectsBadOptionsAndPlugins) {
    const std::string ok = script("ok.lua", "");
    // Status 2 stands for a command line that the host refuses: no script, an unknown option or
    // level, an option without its value, a log that cannot be created, a library that is missing
    // or is no plug-in, and a process number that is not a number.
    const std::vector<std::string> cases[] = {
        {},
        {"--frobnicate", ok},
        {"--log-level", "LOUD", ok},
        {"--log-file"},
        {"--log-file", workDir() + "/no such folder/log", ok},
        {"--plugin", workDir() + "/missing.so", ok},
        {"--plugin", std::string(EPUB_BUILD_DIR) + "/libepubhost.so", ok},
        {"--cancel", "not-a-pid"},
    };
    for (const auto& args : cases) {
        // The first case is an empty list, so args[0] must not be read without the check.
        EXPECT_EQ(2, run(args)) << (args.empty() ? "" : args[0]);
        EXPECT_NE("", err());
    }
    // The same option with the real plug-in works, so the refusals above are about the library
    // named and not about the option.
    EXPECT_EQ(0, run({"--plugin", std::string(EPUB_BUILD_DIR) + "/libepubplugin.so", ok}));
}

TEST_F(HostProgramTest, LogsWhereAndWhatTheOptionsSay) {
    // Close() returns false for a book named .zip and logs an error on the way. The script expects
    // that false, so it ends normally and each run gives status 0 in spite of the logged error.
    const std::string failing = script("close.lua", "assert(MakeEPub('book.zip'):Close() == false)");
    const std::string log = workDir() + "/host.log";
    const std::string line = "Error:Unknown file extension";

    EXPECT_EQ(0, run({failing}));
    // Without a log file the full record goes to standard error, and only once.
    EXPECT_EQ(1u, plugintest::countOf(err(), "ERROR ePubHost [OutputStuff:62] - " + line)) << err();

    EXPECT_EQ(0, run({"--log-file", log, "--log-level", "ERROR", failing}));
    // With a log file the record goes there, and standard error holds nothing but the plain
    // message.
    EXPECT_EQ(line + "\n", err());
    EXPECT_EQ(1u, plugintest::countOf(readFile(log), "ERROR ePubHost [OutputStuff:62] - " + line)) << readFile(log);

    for (const char* level : {"OFF", "FATAL", "50000"}) {
        // Removed before each run, so that records of an earlier run cannot be taken for new ones.
        std::remove(log.c_str());
        EXPECT_EQ(0, run({"--log-level", level, "--log-file", log, failing})) << level;
        // The level holds back only the records in the log; the plain message is printed all the
        // same.
        EXPECT_EQ(line + "\n", err());
        EXPECT_EQ("", readFile(log)) << level;
    }
}

TEST_F(HostProgramTest, CancelSignalsTheEventOfAnotherHost) {
    const std::string path = script("wait.lua", waitingScript(""));
    const pid_t host = start({path});
    // The other host can signal the event only once it exists, so the test must not go on before
    // that.
    ASSERT_TRUE(eventAppears(host));
    EXPECT_EQ(0, platform::cancelEventCount(host));

    // Forked by hand rather than with run(), because start() would empty the output files that the
    // first host still uses.
    const pid_t other = fork();
    if (other == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        // The cast is needed: execl takes a variable number of arguments, and the end of the list
        // has to be passed as a real pointer.
        execl(kHost.c_str(), kHost.c_str(), "--cancel", std::to_string(host).c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    EXPECT_EQ(0, wait(other));
    // One --cancel adds one signal. The host is not ended by it and still waits for the file "go".
    EXPECT_EQ(1, platform::cancelEventCount(host));

    writeFile(workDir() + "/go", "");
    EXPECT_EQ(0, wait(host));
    // The event is gone together with the host that created it.
    EXPECT_EQ(-1, platform::cancelEventCount(host));
}

TEST_F(HostProgramTest, CancelOfAHostThatDoesNotRunFails) {
    // A child that has ended and been collected gives a process number that was valid a moment ago
    // and no longer runs.
    pid_t gone = fork();
    if (gone == 0) _exit(0);
    wait(gone);
    // Status 1, as the number is well formed but has no host behind it; a text that is no number
    // gives 2.
    EXPECT_EQ(1, run({"--cancel", std::to_string(gone)}));
    EXPECT_NE(std::string::npos, err().find(std::to_string(gone)));
}

TEST_F(HostProgramTest, RemovesItsEventOnEveryWayOut) {
    struct Case {
        std::string script;
        int status;
        int signal;
    };
    // `signal` is 0 where the script ends by itself. For the other cases wait() gives the same
    // number whether the host dies from the signal or exits with 128 + the signal.
    const Case cases[] = {
        {"", 0, 0},
        {"error('out')", 1, 0},
        {"os.exit(3)", 3, 0},
        {"", 128 + SIGTERM, SIGTERM},
        {"", 128 + SIGINT, SIGINT},
    };
    for (const Case& c : cases) {
        // The script waits for "go", so the event can be seen while the host still runs, before
        // its way out is chosen.
        const pid_t host = start({script("exit.lua", waitingScript(c.script))});
        ASSERT_TRUE(eventAppears(host));
        if (c.signal) {
            kill(host, c.signal);
        } else {
            writeFile(workDir() + "/go", "");
        }
        EXPECT_EQ(c.status, wait(host)) << c.script;
        EXPECT_EQ(-1, platform::cancelEventCount(host)) << c.script;
        // If the file stayed, the script of the next round would not wait and could end before
        // eventAppears() has seen its event.
        std::remove((workDir() + "/go").c_str());
    }
}

// os.exit from the script, from a callback or inside a coroutine ends the process like the
// script's end: open books are exported and their working folders are gone (with the folder, the
// book has released its page locks; tests running beside this one make /dev/shm no witness).
TEST_F(HostProgramTest, OsExitStillExportsTheOpenBooks) {
    const std::string jpeg = testsupport::fixture("small.jpg");
    struct Case {
        const char* label;
        std::string exit;
        int status;
    };
    // In the callback case SetMetadata reports its success to CallBack, so os.exit runs while the
    // call into the book is still under way.
    const Case cases[] = {
        {"script", "os.exit(4)", 4},
        {"no status", "os.exit()", 0},
        {"callback", "function CallBack(text) if text == 'SetMetadata:OK' then os.exit(5) end end\n"
                     "book:SetMetadata('Title', 'Last')",
         5},
        {"coroutine", "coroutine.wrap(function() os.exit(6) end)()", 6},
    };
    for (const Case& c : cases) {
        const std::string target = workDir() + "/exit.epub";
        // Removed first, so that a book found after the run was written by that run.
        std::remove(target.c_str());
        // The script never closes its book, so only the end of the process can export it. If
        // os.exit came back, the error after it would turn the status into 1.
        const std::string path = script("exit.lua", "book = MakeEPub('" + target + "')\n"
                                                    "assert(book:InsertImage('" + jpeg + "', 'Page'))\n" +
                                                        c.exit + "\nerror('still running')\n");
        EXPECT_EQ(c.status, run({path})) << c.label << ": " << err();
        // "PK" are the first two bytes of a zip file, so the target was really written as an
        // archive.
        EXPECT_EQ("PK", readFile(target).substr(0, 2)) << c.label;
        EXPECT_EQ(std::vector<std::string>{}, tempEntries()) << c.label;
    }
}

}  // namespace
