// Copying files: every byte, holes kept, refusals before anything is written.
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "support/TestSupport.h"
#include "platform/FileCopy.h"
#include "platform/RegularFile.h"

using testsupport::exists;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

class FileCopyTest : public testsupport::PrivateTempTest {};

TEST_F(FileCopyTest, CopiesEveryByte) {
    // Larger than one piece of the copy loop, with NUL bytes in it.
    std::string bytes(3 * (1 << 20) + 17, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31 % 251);
    writeFile(workDir() + "/source", bytes);
    EXPECT_EQ(platform::copyFile(workDir() + "/source", workDir() + "/target"), 0);
    EXPECT_EQ(readFile(workDir() + "/target"), bytes);

    writeFile(workDir() + "/empty", "");
    EXPECT_EQ(platform::copyFile(workDir() + "/empty", workDir() + "/copy of empty"), 0);
    EXPECT_EQ(readFile(workDir() + "/copy of empty"), "");
}

// A file of 10 GB holding three short pieces is copied as those pieces: at the same offsets,
// with holes between them, in no more room than they take.
TEST_F(FileCopyTest, KeepsTheHolesOfASparseFile) {
    const std::string source = workDir() + "/sparse";
    const off_t size = 10ll << 30;
    const off_t pieces[] = {0, 5ll << 30, size - 3};
    {
        const int fd = ::open(source.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        for (const off_t at : pieces) ASSERT_EQ(::pwrite(fd, "abc", 3, at), 3);
        ::close(fd);
    }
    const std::string target = workDir() + "/copy";
    ASSERT_EQ(platform::copyFile(source, target), 0);
    struct stat status;
    ASSERT_EQ(::stat(target.c_str(), &status), 0);
    EXPECT_EQ(status.st_size, size);
    EXPECT_LT(status.st_blocks * 512, 16 << 20) << "the holes were filled";
    const int fd = ::open(target.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    for (const off_t at : pieces) {
        char piece[4] = {};
        EXPECT_EQ(::pread(fd, piece, 3, at), 3);
        EXPECT_STREQ(piece, "abc") << at;
    }
    char between = 'x';
    EXPECT_EQ(::pread(fd, &between, 1, 1ll << 30), 1);
    EXPECT_EQ(between, '\0');
    ::close(fd);
}

// The target has the mode asked for, whatever the umask.
TEST_F(FileCopyTest, TargetGetsExactlyTheGivenMode) {
    writeFile(workDir() + "/source", "x");
    for (const mode_t mask : {0000, 0022, 0277}) {
        const std::string target = workDir() + "/private" + std::to_string(mask);
        const mode_t saved = ::umask(mask);
        platform::CopyOptions options;
        options.mode = 0600;
        const int error = platform::copyFile(workDir() + "/source", target, options);
        ::umask(saved);
        ASSERT_EQ(error, 0) << mask;
        struct stat status;
        ASSERT_EQ(::stat(target.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0600u) << mask;
    }
}

TEST_F(FileCopyTest, FailuresNameTheirCauseAndLeaveNoTarget) {
    writeFile(workDir() + "/source", "GIF89a and more");
    // Nobody ever opens it for writing: the copy must not wait for a writer.
    ASSERT_EQ(::mkfifo((workDir() + "/fifo").c_str(), 0600), 0);
    writeFile(workDir() + "/taken", "kept");
    writeFile(workDir() + "/elsewhere", "kept");
    ASSERT_EQ(::symlink((workDir() + "/elsewhere").c_str(), (workDir() + "/link").c_str()), 0);
    platform::CopyOptions small;
    small.maxBytes = 14;
    struct Case {
        const char* label;
        std::string source;
        std::string target;
        platform::CopyOptions options;
        int error;
    };
    const Case cases[] = {
        {"missing source", workDir() + "/missing", workDir() + "/t1", {}, ENOENT},
        {"folder as source", workDir(), workDir() + "/t2", {}, EINVAL},
        {"FIFO as source", workDir() + "/fifo", workDir() + "/t4", {}, EINVAL},
        {"target in a missing folder", workDir() + "/source", workDir() + "/no/t3", {}, ENOENT},
        {"larger than allowed", workDir() + "/source", workDir() + "/t5", small, EFBIG},
        {"folder as target", workDir() + "/source", tempDir(), {}, EEXIST},
        {"file as target", workDir() + "/source", workDir() + "/taken", {}, EEXIST},
        {"link as target", workDir() + "/source", workDir() + "/link", {}, EEXIST},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::copyFile(c.source, c.target, c.options), c.error) << c.label;
        if (c.error != EEXIST) {
            EXPECT_FALSE(exists(c.target)) << c.label;
        }
    }
    EXPECT_EQ(readFile(workDir() + "/taken"), "kept");
    EXPECT_EQ(readFile(workDir() + "/elsewhere"), "kept");
    EXPECT_EQ(tempEntries(), std::vector<std::string>{});
}

// A source opened first can be read before it is copied, and is copied whole all the same; one
// that would be refused is not opened.
TEST_F(FileCopyTest, SourceReadBeforeItsCopyIsCopiedWhole) {
    writeFile(workDir() + "/source", "GIF89a and more");
    platform::FileDescriptor source;
    ASSERT_EQ(platform::openCopySource(workDir() + "/source", 15, source), 0);
    char head[6];
    ASSERT_EQ(platform::readAt(source.get(), 0, head, sizeof head), sizeof head);
    EXPECT_EQ(std::string(head, sizeof head), "GIF89a");
    ASSERT_EQ(platform::copyOpenFile(source.get(), workDir() + "/target", 0640), 0);
    EXPECT_EQ(readFile(workDir() + "/target"), "GIF89a and more");
    struct stat status;
    ASSERT_EQ(::stat((workDir() + "/target").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);

    platform::FileDescriptor refused;
    EXPECT_EQ(platform::openCopySource(workDir() + "/source", 14, refused), EFBIG);
    EXPECT_FALSE(refused.valid());
}

}  // namespace
