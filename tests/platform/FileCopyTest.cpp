#include <cerrno>
#include <sys/stat.h>
#include <sys/types.h>

#include "support/TestSupport.h"
#include "platform/FileCopy.h"

using testsupport::exists;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

class FileCopyTest : public testsupport::PrivateTempTest {};

TEST_F(FileCopyTest, CopiesEveryByteAndReplacesTheTarget) {
    // Larger than one piece of the copy loop, with NUL bytes in it.
    std::string bytes(3 * (1 << 20) + 17, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31 % 251);
    writeFile(workDir() + "/source", bytes);
    writeFile(workDir() + "/target", "a longer previous content than nothing");

    EXPECT_EQ(platform::copyFile(workDir() + "/source", workDir() + "/target", 0600), 0);
    EXPECT_EQ(readFile(workDir() + "/target"), bytes);

    writeFile(workDir() + "/empty", "");
    EXPECT_EQ(platform::copyFile(workDir() + "/empty", workDir() + "/target", 0600), 0);
    EXPECT_EQ(readFile(workDir() + "/target"), "");
}

TEST_F(FileCopyTest, NewTargetGetsTheGivenMode) {
    writeFile(workDir() + "/source", "x");
    ASSERT_EQ(platform::copyFile(workDir() + "/source", workDir() + "/private", 0600), 0);
    struct stat status;
    ASSERT_EQ(::stat((workDir() + "/private").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(FileCopyTest, FailuresNameTheirCauseAndLeaveNoTarget) {
    writeFile(workDir() + "/source", "x");
    // Nobody ever opens it for writing: the copy must not wait for a writer.
    ASSERT_EQ(::mkfifo((workDir() + "/fifo").c_str(), 0600), 0);
    struct Case {
        const char* label;
        std::string source;
        std::string target;
        int error;
    };
    const Case cases[] = {
        {"missing source", workDir() + "/missing", workDir() + "/t1", ENOENT},
        {"folder as source", workDir(), workDir() + "/t2", EINVAL},
        {"FIFO as source", workDir() + "/fifo", workDir() + "/t4", EINVAL},
        {"target in a missing folder", workDir() + "/source", workDir() + "/no/t3", ENOENT},
        {"folder as target", workDir() + "/source", tempDir(), EISDIR},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::copyFile(c.source, c.target, 0600), c.error) << c.label;
        if (c.target != tempDir()) {
            EXPECT_FALSE(exists(c.target)) << c.label;
        }
    }
    EXPECT_EQ(tempEntries(), std::vector<std::string>{});
}

}  // namespace
