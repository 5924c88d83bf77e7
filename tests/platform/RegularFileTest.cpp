// Opening a file to read it: a regular file with the status of what was opened; a FIFO, a folder
// or a missing file refused at once.
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "support/TestSupport.h"
#include "platform/RegularFile.h"

using testsupport::writeFile;

namespace {

class RegularFileTest : public testsupport::PrivateTempTest {};

TEST_F(RegularFileTest, ARegularFileOpensWithItsStatus) {
    const std::string path = workDir() + "/file";
    writeFile(path, "seven b");
    struct stat status {};
    const platform::FileDescriptor file = platform::openRegularFile(path, status);
    ASSERT_TRUE(file.valid());
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(status.st_size, 7);
    char read[8] = {};
    EXPECT_EQ(platform::readAt(file.get(), 0, read, sizeof read), 7u);
    EXPECT_STREQ(read, "seven b");
}

TEST_F(RegularFileTest, OtherKindsAreRefusedWithoutWaiting) {
    const std::string fifo = workDir() + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        int error;
    };
    // A FIFO without a writer would keep a blocking open waiting for ever.
    const Case cases[] = {{fifo, EINVAL}, {workDir(), EINVAL}, {workDir() + "/missing", ENOENT}};
    for (const Case& c : cases) {
        struct stat status {};
        errno = 0;
        EXPECT_FALSE(platform::openRegularFile(c.path, status).valid()) << c.path;
        EXPECT_EQ(errno, c.error) << c.path;
    }
}

}  // namespace
