/*
 * Covers putting a new file in the place of another: moveReplacing uses up its source,
 * copyReplacing keeps it, and removeIfExists clears what may be left. The tests mostly build the
 * source in the temp folder and the target in the work folder, then compare contents, permission
 * bits and the names in the folder, where a forgotten partial copy would show as an extra name.
 * Both replacing functions take the target first and the source second.
 */
#include <boost/filesystem.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include "support/TestSupport.h"
#include "platform/FileMove.h"
#include "platform/Strings.h"

namespace fs = boost::filesystem;
using testsupport::exists;
using testsupport::namesIn;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

std::u16string wide(const std::string& s) { return platform::fromUtf8(s); }

class FileMoveTest : public testsupport::PrivateTempTest {};

// A replaced file keeps its permissions, whichever way the new one arrives; a new file has the
// source's.
TEST_F(FileMoveTest, PermissionsOfTheReplacedFileStay) {
    struct Case {
        const char* label;
        // Both functions have this signature, so one loop can run the same checks on either.
        bool (*move)(const std::u16string&, const std::u16string&);
        bool hadTarget;
        mode_t expected;
    };
    // The two modes differ in the group's read bit alone, which is enough to tell whose
    // permissions the result has. They are set with chmod, which the umask does not affect.
    constexpr mode_t kSource = 0640;
    constexpr mode_t kReplaced = 0600;
    const Case cases[] = {
        {"renamed over", platform::moveReplacing, true, kReplaced},
        {"renamed, new", platform::moveReplacing, false, kSource},
        {"copied over", platform::copyReplacing, true, kReplaced},
        {"copied, new", platform::copyReplacing, false, kSource},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string source = tempDir() + "/source.tmp";
        writeFile(source, "new archive");
        ::chmod(source.c_str(), kSource);
        const std::string target = workDir() + "/book.epub";
        // All cases share one target name, so the file left by the case before has to go, or the
        // "new" cases would replace something.
        fs::remove(target);
        if (c.hadTarget) {
            writeFile(target, "previous");
            ::chmod(target.c_str(), kReplaced);
        }
        ASSERT_TRUE(c.move(wide(target), wide(source)));
        struct stat info;
        ASSERT_EQ(::stat(target.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, c.expected);
        // Still there after a copy, already gone after a rename; the call accepts both.
        platform::removeIfExists(wide(source));
    }
}

// Each case: what is at the target before, and whether the move must succeed.
struct MoveCase {
    const char* label;
    // Sets up the case inside its own work folder, in which "out" already exists. Lambdas without
    // captures convert to this pointer type.
    void (*prepare)(const std::string& work);
    const char* target;  // relative to the work folder
    bool succeeds;
};

const MoveCase moveCases[] = {
    {"new target", [](const std::string&) {}, "out/book.epub", true},
    {"existing target replaced",
     [](const std::string& w) { writeFile(w + "/out/book.epub", "previous"); }, "out/book.epub",
     true},
    {"missing folder", [](const std::string&) {}, "missing/book.epub", false},
    {"folder is a file", [](const std::string& w) { writeFile(w + "/out/plain", "file"); },
     "out/plain/book.epub", false},
    {"target is a folder",
     [](const std::string& w) { writeFile(w + "/out/book.epub/inside", "keep"); },
     "out/book.epub", false},
};

TEST_F(FileMoveTest, MoveReplacingTable) {
    for (const auto& c : moveCases) {
        SCOPED_TRACE(c.label);
        // A folder for each label keeps one case's files out of the next one's listing.
        const std::string work = workDir() + "/" + c.label;
        fs::create_directories(work + "/out");
        c.prepare(work);
        const std::string source = tempDir() + "/source.tmp";
        writeFile(source, "new archive");
        const std::string target = work + "/" + c.target;
        // False where the target is a folder or is absent, so the old content is read only when
        // there is a file to read.
        const bool targetWasFile = fs::is_regular_file(target);
        const std::string before = targetWasFile ? readFile(target) : std::string();
        // Taken after prepare and before the move, as the state that a failed move has to leave
        // behind.
        const auto outBefore = namesIn(work + "/out");

        const bool moved = platform::moveReplacing(wide(target), wide(source));

        EXPECT_EQ(moved, c.succeeds);
        if (c.succeeds) {
            EXPECT_EQ(readFile(target), "new archive");
            EXPECT_FALSE(exists(source));
        } else {
            // After a failure the source must still be whole, since it may be the only copy of the
            // new content.
            EXPECT_EQ(readFile(source), "new archive");
            if (targetWasFile) {
                EXPECT_EQ(readFile(target), before);
            }
            EXPECT_EQ(namesIn(work + "/out"), outBefore);
            platform::removeIfExists(wide(source));
        }
        // Holds in both branches: a successful move took the source away, and a failed one had it
        // removed above. Anything left would come from the move itself.
        EXPECT_TRUE(tempEntries().empty());
    }
}

// The cross-file-system path, exercised directly: the source stays, the target is replaced
// whole, and a failed rename leaves no copy in the target's folder.
TEST_F(FileMoveTest, CopyReplacing) {
    const std::string source = tempDir() + "/source.tmp";
    // 3145728 bytes of x and then "end", so a copy cut short would lack its tail.
    writeFile(source, std::string(3 << 20, 'x') + "end");
    ::chmod(source.c_str(), 0640);
    const std::string target = workDir() + "/book.epub";
    writeFile(target, "previous");

    ::chmod(target.c_str(), 0600);
    ASSERT_TRUE(platform::copyReplacing(wide(target), wide(source)));
    EXPECT_EQ(readFile(target), readFile(source));
    struct stat info;
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "the replaced file's permissions";
    // No helper file may stay beside the target after success either.
    EXPECT_EQ(namesIn(workDir()), std::vector<std::string>{"book.epub"});

    const std::string folderTarget = workDir() + "/folder";
    // A file cannot be renamed over a folder, so this attempt fails at the target, whereas the
    // next ones fail for a missing folder and a missing source.
    writeFile(folderTarget + "/inside", "keep");
    EXPECT_FALSE(platform::copyReplacing(wide(folderTarget), wide(source)));
    EXPECT_EQ(readFile(folderTarget + "/inside"), "keep");
    EXPECT_EQ(namesIn(workDir()), (std::vector<std::string>{"book.epub", "folder"}));

    EXPECT_FALSE(platform::copyReplacing(wide(workDir() + "/missing/book.epub"), wide(source)));
    EXPECT_FALSE(platform::copyReplacing(wide(target), wide(tempDir() + "/absent")));
    // A FIFO that nobody writes to fails at once instead of blocking the copy.
    const std::string fifo = tempDir() + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(platform::copyReplacing(wide(target), wide(fifo)));
    ::unlink(fifo.c_str());
    // After all the failures the target still holds the bytes of the one successful copy.
    EXPECT_EQ(readFile(target), readFile(source));
    EXPECT_EQ(namesIn(workDir()), (std::vector<std::string>{"book.epub", "folder"}));
}

TEST_F(FileMoveTest, MoveAcrossFileSystems) {
    struct stat shm, work;
    // On a single file system a plain rename would do, and the path for two of them would go
    // untested.
    if (::stat("/dev/shm", &shm) != 0 || ::stat(workDir().c_str(), &work) != 0 ||
        shm.st_dev == work.st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm";
    const std::string folder = "/dev/shm/" + fs::unique_path("epubmove-%%%%-%%%%").string();
    fs::create_directory(folder);
    const std::string source = folder + "/archive.tmp";
    writeFile(source, "across");
    const std::string target = workDir() + "/book.epub";
    writeFile(target, "previous");

    const bool moved = platform::moveReplacing(wide(target), wide(source));
    // Looked up before the folder is removed, because afterwards the source would be gone in any
    // case. The expectations wait until the cleanup is done, as this folder lies outside the
    // fixture's own.
    const bool sourceLeft = exists(source);
    fs::remove_all(folder);

    EXPECT_TRUE(moved);
    EXPECT_FALSE(sourceLeft);
    EXPECT_EQ(readFile(target), "across");
    EXPECT_EQ(namesIn(workDir()), std::vector<std::string>{"book.epub"});
}

TEST_F(FileMoveTest, RemoveIfExists) {
    const std::string file = workDir() + "/file";
    writeFile(file, "x");
    platform::removeIfExists(wide(file));
    EXPECT_FALSE(exists(file));
    // Removing what is already gone must pass quietly.
    platform::removeIfExists(wide(file));
    fs::create_directory(workDir() + "/folder");
    // A folder is left alone even when empty, although boost's remove would delete it.
    platform::removeIfExists(wide(workDir() + "/folder"));
    EXPECT_TRUE(fs::is_directory(workDir() + "/folder"));
}

}  // namespace
