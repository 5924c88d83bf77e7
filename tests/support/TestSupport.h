#pragma once
// Shared test fixtures: every test runs with TMPDIR pointing at a private, fresh directory,
// so it can assert that nothing is left behind there (or in /dev/shm).
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace testsupport {

// Creates a private directory under the real temporary directory, points TMPDIR at a "tmp"
// folder inside it and gives a "work" folder for the test's own files. Removes it all at the end.
class PrivateTempTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string workDir() const { return root_ + "/work"; }  // the test's own files
    std::string tempDir() const { return root_ + "/tmp"; }   // what the code sees as TMPDIR
    // Everything (recursively) now in tempDir(), as paths relative to it.
    std::vector<std::string> tempEntries() const;
    // Entries of /dev/shm that were not there at SetUp.
    std::vector<std::string> newShmEntries() const;

private:
    std::string root_;
    std::string savedTmpdir_;
    bool hadTmpdir_ = false;
    std::set<std::string> shmAtStart_;
};

// Sets (or, given nullptr, removes) one environment variable for its lifetime, then puts back
// what was there. Also re-reads the time zone, so that TZ takes effect at once.
class ScopedEnvironment {
public:
    ScopedEnvironment(std::string name, const char* value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    static void put(const std::string& name, const char* value);
    std::string name_;
    std::string saved_;
    bool hadValue_;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
bool exists(const std::string& path);
// The names directly in `folder`, sorted; none when it cannot be read.
std::vector<std::string> namesIn(const std::string& folder);
std::set<std::string> listShm();
// The first bytes of a JPEG file, which a picture named .jpg must start with to be taken in.
inline const std::string kJpegStart("\xFF\xD8\xFF\xE0", 4);
// The count of the named semaphore `name` (sem_open's name without the slash), of any owner as
// root sees it; -1 when there is none.
int semaphoreCount(const std::string& name);
// Makes the semaphore `name` with `count`, open to all and owned by the account nobody, as
// another user who wants to disturb this one's would leave it. False when there is no such
// account or it cannot be made.
bool plantForeignSemaphore(const std::string& name, unsigned count);

// The start of the name of the file the zip library writes an archive to: beside the archive's
// final name, which is in the working folder of its book.
inline constexpr char kArchiveBeingWritten[] = "archive.epub.";
// The archives being written in the working folders in `folder`, as "folder/file" names.
std::vector<std::string> archivesBeingWritten(const std::string& folder);

// What a small test file named `fileName` holds: its name, behind the first bytes of a picture
// of its type when the name is a picture's, so that it is taken in as one.
std::string namedContent(const std::string& fileName);
// Writes `bytes` bytes of seeded noise, which deflate cannot shrink and takes its time over,
// behind kJpegStart: the large pictures of the tests.
void writeNoiseFile(const std::string& path, std::size_t bytes, std::uint64_t seed = 42);

// Runs `body` on a new thread with a stack of only `stackSize` bytes, as a host thread may have,
// and waits for it.
void runOnSmallThread(std::size_t stackSize, const std::function<void()>& body);

// UTF-8 text as UTF-16 bytes, little- or big-endian ("\xEF\xBB\xBF" becomes the byte-order mark).
std::string utf16(const std::string& utf8, bool bigEndian);
// Bytes as base64 text, padded.
std::string base64(const std::string& bytes);
// `text` `times` times over, as deeply nested markup is written.
std::string repeated(const std::string& text, int times);

}  // namespace testsupport
