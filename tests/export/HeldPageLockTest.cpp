// A page whose lock another process holds while the book is closed fails Close, naming the page:
// the book never goes out with the page as its placeholder.
#include <fcntl.h>
#include <semaphore.h>

#include <chrono>
#include <regex>
#include <thread>

#include "FaultFixture.h"

using testsupport::exists;

namespace {

// Adds one page, says so by making arg[3], waits for arg[4], then closes the book.
const char script[] = R"(
local target, page, ready, go = arg[1], arg[2], arg[3], arg[4]
local results = {}
function CallBack(text) results[#results + 1] = text end
local book = assert(MakeEPub(target))
assert(book:SetMetadata("Title", "Held"))
assert(book:InsertImage(page, "Page"))
assert(io.open(ready, "w")):close()
while true do
  local found = io.open(go)
  if found then found:close() break end
  os.execute("sleep 0.02")
end
local closed = book:Close()
io.write("close ", tostring(closed), " ", table.concat(results, ","), "\n")
io.stdout:flush()
)";

const std::regex pageLock("sem\\.([0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12})");

class HeldPageLockTest : public faulttest::FaultTest {};

TEST_F(HeldPageLockTest, CloseFailsNamingThePageAndWritesNothing) {
    std::string why;
    if (!isolate(why)) GTEST_SKIP() << why;
    prepareTarget();
    const std::string page = workDir() + "/page.html";
    testsupport::writeFile(page, "<html><head><title>T</title></head><body><h1>Held</h1></body></html>");
    const std::string scriptPath = workDir() + "/held.lua";
    testsupport::writeFile(scriptPath, script);
    const std::string ready = workDir() + "/ready";
    const std::string go = workDir() + "/go";

    const pid_t host = startScript(scriptPath, {target_, page, ready, go}, false);
    ASSERT_GT(host, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!exists(ready) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(exists(ready)) << finishHost(host).err;

    // The page, with no picture or style sheet, is the book's only file and has the only lock.
    std::vector<std::string> locks;
    for (const auto& name : shmEntries()) {
        std::smatch found;
        if (std::regex_match(name, found, pageLock)) locks.push_back(found[1]);
    }
    ASSERT_EQ(locks.size(), 1u) << ::testing::PrintToString(shmEntries());
    sem_t* lock = ::sem_open(("/" + locks.front()).c_str(), 0);
    ASSERT_NE(lock, SEM_FAILED);
    ASSERT_EQ(::sem_trywait(lock), 0) << "the page's lock was not free";
    testsupport::writeFile(go, "");

    // Held until Close has answered; the book, when it goes, then removes the page freely.
    const std::string out = workDir() + "/stdout";
    const auto answered = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (testsupport::readFile(out).find("close ") == std::string::npos &&
           std::chrono::steady_clock::now() < answered)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::sem_post(lock);
    ::sem_close(lock);
    const faulttest::HostResult result = finishHost(host);

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(faulttest::line(result.out, "close"), "close false MakeEPub:OK,SetMetadata:OK,InsertImage:OK,Close:FAIL")
        << result.out;
    const auto errors = faulttest::errorLines(result.err);
    ASSERT_EQ(errors.size(), 1u) << result.err;
    EXPECT_TRUE(std::regex_match(errors.front(), std::regex("Error:Can't get the lock of .*/epubConverter_[0-9a-f]{8}"
                                                            "\\.tmp/OEBPS/Text/Part\\.xhtml: another process holds it")))
        << errors.front();
    EXPECT_FALSE(exists(target_));
    EXPECT_EQ(entries(outDir_), std::vector<std::string>{});
    EXPECT_EQ(tempEntries(), std::vector<std::string>{});
    EXPECT_EQ(shmEntries(), std::vector<std::string>{});
}

}  // namespace
