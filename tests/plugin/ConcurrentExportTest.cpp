// Several Lua states, each on a thread of its own in this one process, build and export their own
// books at the same time, with the plug-in registered in each state as a host registers it. One
// cancellation signal given while every export is zipping cancels exactly one of them. And the
// console lines of operations on several threads at once stay whole.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include <boost/filesystem.hpp>

#include "PluginTestSupport.h"
#include "support/FixturePaths.h"
#include "plugin/ExportJob.h"
#include "platform/CancelEvent.h"

using testsupport::exists;
using testsupport::writeFile;

namespace {

const std::string kPlugin = testsupport::buildPath("libepubplugin.so");
const std::string kFixtures = testsupport::sourcePath("tests/fixtures/");

constexpr int kBooks = 4;
// Deflating this much noise takes a good fraction of a second, far longer than the steps
// between the start of Close and the archive being written; so every export is seen zipping.
constexpr std::size_t kLargeImageBytes = 16u << 20;
// Two pages, the two images of the first and the large one: each has a named lock.
constexpr int kResourcesPerBook = 5;

// Builds one book from the pages given as arguments, waits at ReadyToClose, then closes it.
// A page file that is missing, when one is given, is reported as an error and adds nothing.
const char bookScript[] = R"(
local target, title, html, large, missing = ...
results = {}
function CallBack(text) results[#results + 1] = text end
local book = assert(MakeEPub(target))
assert(book:SetMetadata("Title", title))
assert(book:SetMetadata("Author", "Concurrent Writer"))
assert(book:InsertImage(html, "Words"))
assert(book:InsertImage(large, "Large"))
if missing then assert(not book:InsertImage(missing, "Missing")) end
ReadyToClose()
results = {}
closed = book:Close()
)";

using RegisterFunction = int (*)(lua_State*);

// The plug-in as a host loads it: once per process, entry point looked up by name.
RegisterFunction registerInEngine() {
    static void* const module = dlopen(kPlugin.c_str(), RTLD_NOW | RTLD_LOCAL);
    return module ? reinterpret_cast<RegisterFunction>(dlsym(module, "register_in_engine")) : nullptr;
}

// Lets the books go on to Close only when all of them are built, so that they zip together.
class StartingLine {
public:
    explicit StartingLine(int count) : waiting_(count) {}
    void arrive() {
        std::unique_lock<std::mutex> lock(mutex_);
        if (--waiting_ <= 0) {
            ready_.notify_all();
            return;
        }
        ready_.wait(lock, [this] { return waiting_ <= 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    int waiting_;
};

// Holds the books at the start of Close until the test opens the gate, so that it can look at
// what they hold before any of them goes on.
class StartingGate {
public:
    explicit StartingGate(int count) : waiting_(count) {}
    void arrive() {
        std::unique_lock<std::mutex> lock(mutex_);
        --waiting_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
    }
    void waitForAll() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return waiting_ <= 0; });
    }
    void open() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int waiting_;
    bool open_ = false;
};

struct BookRun {
    std::string target;
    std::string title;
    std::string html;
    std::string large;
    std::string missing;  // none when empty
    StartingGate* gate = nullptr;
    bool arrived = false;

    std::string error;  // empty when the script ran to its end
    bool closed = false;
    std::vector<std::string> results;  // callback texts of Close
};

int readyToClose(lua_State* L) {
    auto* run = static_cast<BookRun*>(lua_touserdata(L, lua_upvalueindex(1)));
    run->arrived = true;
    if (run->gate) run->gate->arrive();
    return 0;
}

std::vector<std::string> stringArray(lua_State* L, const char* global) {
    std::vector<std::string> texts;
    lua_getglobal(L, global);
    for (int i = 1; lua_istable(L, -1); ++i) {
        lua_rawgeti(L, -1, i);
        if (!lua_isstring(L, -1)) {
            lua_pop(L, 1);
            break;
        }
        texts.emplace_back(lua_tostring(L, -1));
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return texts;
}

// The lines of `text`, without their line feeds; a last line without one counts too.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// One Lua state from creation to lua_close, all on the calling thread.
void runBook(BookRun& run) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    const RegisterFunction registerPlugin = registerInEngine();
    if (!registerPlugin || registerPlugin(L) != 0) {
        run.error = "the plug-in could not be registered";
    } else {
        lua_pushlightuserdata(L, &run);
        lua_pushcclosure(L, readyToClose, 1);
        lua_setglobal(L, "ReadyToClose");
        if (luaL_loadstring(L, bookScript) != 0) {
            run.error = lua_tostring(L, -1);
        } else {
            for (const std::string* argument : {&run.target, &run.title, &run.html, &run.large})
                lua_pushlstring(L, argument->data(), argument->size());
            if (run.missing.empty()) {
                lua_pushnil(L);
            } else {
                lua_pushstring(L, run.missing.c_str());
            }
            if (lua_pcall(L, 5, 0, 0) != 0) run.error = lua_tostring(L, -1);
        }
        lua_getglobal(L, "closed");
        run.closed = lua_toboolean(L, -1) != 0;
        lua_pop(L, 1);
        run.results = stringArray(L, "results");
    }
    // A book that failed before its start must not hold up the others.
    if (!run.arrived && run.gate) run.gate->arrive();
    lua_close(L);
}

// Names in `folder` of the archives the zip library is writing: beside the final file, in the
// working folder of their book. Each export makes one such file, under a name of its own, when
// zip_close starts writing, and renames it at the end of zip_close; the export looks at the
// cancellation event once more after that. So an export whose file is there has a poll of the
// event ahead.
std::set<std::string> archivesBeingWritten(const std::string& folder) {
    const std::vector<std::string> found = testsupport::archivesBeingWritten(folder);
    return {found.begin(), found.end()};
}

bool includes(const std::set<std::string>& whole, const std::set<std::string>& part) {
    return std::includes(whole.begin(), whole.end(), part.begin(), part.end());
}

// The named locks of resources in /dev/shm: files named after a random identifier. They are
// mapped only while held, so this process's cannot be told apart from those of programs
// running beside this test; the fault tests, each with a /dev/shm of its own, check them exactly.
std::set<std::string> resourceLocks() {
    static const std::regex lock(R"(sem\.[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12})");
    std::set<std::string> paths;
    for (const auto& name : testsupport::listShm())
        if (std::regex_match(name, lock)) paths.insert("/dev/shm/" + name);
    return paths;
}

struct Comparison {
    bool same = false;
    std::string report;  // what CompareEPubs printed: the first difference, when there is one
};

Comparison compareArchives(lua_State* L, const std::string& first, const std::string& second) {
    Comparison comparison;
    testing::internal::CaptureStdout();
    lua_getglobal(L, "CompareEPubs");
    lua_pushstring(L, first.c_str());
    lua_pushstring(L, second.c_str());
    if (lua_pcall(L, 2, 1, 0) == 0) comparison.same = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    comparison.report = testing::internal::GetCapturedStdout();
    return comparison;
}

// The process's cancellation event, created and removed as the host does.
class HostCancelEvent {
public:
    HostCancelEvent() : created_(platform::createCancelEvent(::getpid())) {}
    ~HostCancelEvent() { platform::removeCancelEvent(::getpid()); }
    HostCancelEvent(const HostCancelEvent&) = delete;
    HostCancelEvent& operator=(const HostCancelEvent&) = delete;
    bool created() const { return created_; }

private:
    bool created_;
};

// The books exported at once, with the signal given when all of them are seen zipping.
struct Round {
    std::vector<BookRun> runs;
    std::set<std::string> locksInUse;  // made since the round began, seen while the books were held
    bool allZipping = false;           // every book's archive was seen being written, none finished
    bool signalled = false;
    bool signalledWhileAllZipping = false;  // and each of those archives still was, after the signal
    std::vector<plugintest::LogRecord> records;
};

class ConcurrentExportTest : public testsupport::PrivateTempTest {
protected:
    BookRun book(int number, const std::string& target) const {
        const std::string n = std::to_string(number);
        BookRun run;
        run.target = target;
        run.title = "Book " + n;
        run.html = workDir() + "/page" + n + ".html";
        run.large = workDir() + "/large" + n + ".jpg";
        return run;
    }

    Round exportAtOnce() const {
        Round round;
        plugintest::LogCapture log;
        StartingGate gate(kBooks);
        for (int i = 0; i < kBooks; ++i) {
            round.runs.push_back(book(i, workDir() + "/book" + std::to_string(i) + ".epub"));
            round.runs.back().gate = &gate;
            // Each also reports an error on the way, through the same logger and streams at once.
            round.runs.back().missing = workDir() + "/missing" + std::to_string(i) + ".html";
        }
        const std::set<std::string> locksBefore = resourceLocks();
        std::atomic<int> finished{0};
        std::vector<std::thread> threads;
        for (auto& run : round.runs)
            threads.emplace_back([&run, &finished] {
                runBook(run);
                ++finished;
            });

        // The locks of the resources are there from their making until the book goes; listing
        // them takes long when /dev/shm is full, so it is done while the books wait.
        gate.waitForAll();
        for (const auto& path : resourceLocks())
            if (!locksBefore.count(path)) round.locksInUse.insert(path);
        gate.open();

        // Seeing the archives and signalling are two steps: a book can finish in between when this
        // thread is held up. Only when all are still being written after the signal has each of
        // them had to look at the event after it was given.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        std::set<std::string> zipping;
        while (finished.load() == 0 && std::chrono::steady_clock::now() < deadline) {
            zipping = archivesBeingWritten(tempDir());
            if (zipping.size() == static_cast<std::size_t>(kBooks) && finished.load() == 0) {
                round.allZipping = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        round.signalled = round.allZipping && platform::signalCancelEvent(::getpid());
        round.signalledWhileAllZipping = round.signalled && includes(archivesBeingWritten(tempDir()), zipping);
        for (auto& thread : threads) thread.join();
        round.records = log.records();
        return round;
    }
};

TEST_F(ConcurrentExportTest, OneSignalCancelsExactlyOneOfTheBooksZippingAtOnce) {
    ASSERT_NE(registerInEngine(), nullptr) << dlerror();
    HostCancelEvent event;
    ASSERT_TRUE(event.created());

    for (int i = 0; i < kBooks; ++i) {
        const std::string n = std::to_string(i);
        writeFile(workDir() + "/page" + n + ".html",
                  "<html><head><title>Page " + n + "</title></head><body><h1>Book " + n +
                      "</h1><p>Text of book " + n + ".</p><img src=\"fixtures/small.png\"/>"
                      "<img src=\"fixtures/tiny.jpg\"/></body></html>");
        testsupport::writeNoiseFile(workDir() + "/large" + n + ".jpg", kLargeImageBytes, 1000 + i);
    }
    boost::filesystem::create_directories(workDir() + "/fixtures");
    for (const char* name : {"small.png", "tiny.jpg"})
        testsupport::writeFile(workDir() + "/fixtures/" + name, testsupport::readFile(kFixtures + name));

    // Each book made alone first, to compare the concurrent exports with.
    for (int i = 0; i < kBooks; ++i) {
        BookRun alone = book(i, workDir() + "/alone" + std::to_string(i) + ".epub");
        runBook(alone);
        ASSERT_EQ(alone.error, "");
        ASSERT_TRUE(alone.closed);
    }

    // A round whose signal came when a book had already finished says nothing of what it is
    // given to prove; it is made again, with the signal taken back and its books removed.
    constexpr int kRounds = 5;
    Round round;
    for (int attempt = 0; attempt < kRounds; ++attempt) {
        round = exportAtOnce();
        if (!round.signalled || round.signalledWhileAllZipping) break;
        platform::consumeCancelEvent(::getpid());
        for (const auto& run : round.runs) boost::filesystem::remove(run.target);
    }
    ASSERT_TRUE(round.allZipping) << "the exports were never all seen zipping at once";
    ASSERT_TRUE(round.signalled);
    ASSERT_TRUE(round.signalledWhileAllZipping)
        << "in " << kRounds << " rounds a book always finished before the signal was out";

    int cancelled = 0;
    for (const auto& run : round.runs) {
        SCOPED_TRACE(run.title);
        EXPECT_EQ(run.error, "");
        if (run.closed) {
            EXPECT_EQ(run.results, std::vector<std::string>{"Close:OK"});
            EXPECT_EQ(std::system(("unzip -tqq '" + run.target + "'").c_str()), 0);
        } else {
            ++cancelled;
            EXPECT_EQ(run.results, std::vector<std::string>{"Close:FALSE"});
            EXPECT_FALSE(exists(run.target));
        }
    }
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(platform::cancelEventCount(::getpid()), 0) << "the signal was not used up";
    int cancelRecords = 0;
    int errorRecords = 0;
    for (const auto& record : round.records) {
        if (record.message == "Canceled() :" + platform::cancelEventName(::getpid())) ++cancelRecords;
        if (record.level == log4cplus::ERROR_LOG_LEVEL && record.message.rfind("Error:", 0) == 0) ++errorRecords;
    }
    EXPECT_EQ(cancelRecords, 1);
    EXPECT_EQ(errorRecords, kBooks);

    {
        lua_State* L = luaL_newstate();
        luaL_openlibs(L);
        ASSERT_EQ(registerInEngine()(L), 0);
        for (int i = 0; i < kBooks; ++i) {
            if (!round.runs[i].closed) continue;
            const std::string alone = workDir() + "/alone" + std::to_string(i) + ".epub";
            const Comparison comparison = compareArchives(L, alone, round.runs[i].target);
            EXPECT_TRUE(comparison.same) << round.runs[i].target << ": " << comparison.report;
        }
        // The comparison tells the books apart: each has a title and pages of its own.
        const Comparison different = compareArchives(L, workDir() + "/alone0.epub", workDir() + "/alone1.epub");
        EXPECT_FALSE(different.same);
        EXPECT_EQ(different.report.rfind("Files not equal: ", 0), 0u) << different.report;
        lua_close(L);
    }

    // Nothing of any export is left: no working folder or temporary file, and none of the
    // named locks that were open while they were made; only the finished books beside the sources.
    EXPECT_EQ(tempEntries(), std::vector<std::string>{});
    // Other programs may have made locks meanwhile, and may keep theirs.
    const std::size_t ours = static_cast<std::size_t>(kBooks * kResourcesPerBook);
    EXPECT_GE(round.locksInUse.size(), ours);
    std::size_t left = 0;
    for (const auto& path : round.locksInUse) left += exists(path);
    EXPECT_LE(left, round.locksInUse.size() - std::min(round.locksInUse.size(), ours)) << "locks left behind";
    for (const auto& entry : boost::filesystem::directory_iterator(workDir())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "fixtures" || name.find(".html") != std::string::npos ||
                    name.find(".jpg") != std::string::npos || name.find(".epub") == name.size() - 5)
            << "left behind: " << name;
    }
}

using ConcurrentConsoleTest = plugintest::WithoutErrorPause<testsupport::PrivateTempTest>;

// Progress and error lines of operations running on several threads at once stay whole lines:
// a host that reads them line by line must not get two names run together.
TEST_F(ConcurrentConsoleTest, LinesWrittenByThreadsAtOnceStayWhole) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 200;
    plugintest::LogCapture log;  // keeps the log records off standard error
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    {
        StartingLine line(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&line] {
                line.arrive();
                // Without a book each call writes its progress line and fails quietly.
                ExportJob job;
                for (int i = 0; i < kRounds; ++i) {
                    job.SetMetadata("Title", "t");
                    job.Close();
                    reportError("Concurrent", "detail");
                }
            });
        for (auto& thread : threads) thread.join();
    }
    const std::vector<std::string> out = linesOf(testing::internal::GetCapturedStdout());
    const std::vector<std::string> err = linesOf(testing::internal::GetCapturedStderr());

    EXPECT_EQ(out.size(), 2u * kThreads * kRounds);
    std::set<std::string> outLines(out.begin(), out.end());
    EXPECT_EQ(outLines, (std::set<std::string>{"SetMetadata", "Close"}));
    EXPECT_EQ(err.size(), 1u * kThreads * kRounds);
    std::set<std::string> errLines(err.begin(), err.end());
    EXPECT_EQ(errLines, std::set<std::string>{"Error:Concurrent \"detail\""});
    EXPECT_EQ(log.records().size(), 1u * kThreads * kRounds);
}

}  // namespace
