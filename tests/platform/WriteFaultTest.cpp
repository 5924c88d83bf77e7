// The write seam: every writer of file contents in platform/ fails under it as on a full disk,
// keeps what was there and leaves nothing beside it; files elsewhere are not affected.
#include <boost/filesystem.hpp>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

#include "platform/FileCopy.h"
#include "platform/FileDescriptor.h"
#include "platform/FileMove.h"
#include "platform/Strings.h"
#include "platform/TextFile.h"
#include "support/ScopedFullDisk.h"
#include "support/TestSupport.h"

namespace fs = boost::filesystem;
using testsupport::namesIn;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

class WriteFaultTest : public testsupport::PrivateTempTest {
protected:
    void SetUp() override {
        PrivateTempTest::SetUp();
        full_ = workDir() + "/full";
        fs::create_directories(full_);
        source_ = workDir() + "/source.bin";
        writeFile(source_, std::string(3 << 20, 's'));
    }
    std::string full_;    // the folder on the "full disk"
    std::string source_;  // a file elsewhere to copy from
};

// Each writer, asked to replace `target` (which holds "previous") with new contents; answers
// the errno it failed with, 0 on success.
struct Writer {
    const char* name;
    std::function<int(const std::string& source, const std::string& target)> write;
};

const Writer writers[] = {
    {"writeCrLfFile",
     [](const std::string&, const std::string& target) {
         return platform::writeCrLfFile(platform::fromUtf8(target), "new\n") ? 0 : errno;
     }},
    {"copyFile", [](const std::string& source, const std::string& target) { return platform::copyFile(source, target); }},
    {"copyReplacing",
     [](const std::string& source, const std::string& target) {
         return platform::copyReplacing(platform::fromUtf8(target), platform::fromUtf8(source)) ? 0 : errno;
     }},
};

TEST_F(WriteFaultTest, EveryWriterFailsWithNoSpaceAndKeepsWhatWasThere) {
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.name);
        const std::string target = full_ + "/target";
        // copyFile makes a new file and writes it in place, so it takes away what it wrote in
        // part; the others never touch the target before the new contents are whole.
        const bool inPlace = std::string(w.name) == "copyFile";
        if (!inPlace) writeFile(target, "previous");
        {
            testsupport::ScopedFullDisk disk(full_);
            EXPECT_EQ(w.write(source_, target), ENOSPC);
        }
        if (inPlace) {
            EXPECT_EQ(namesIn(full_), std::vector<std::string>{});
        } else {
            EXPECT_EQ(readFile(target), "previous");
            EXPECT_EQ(namesIn(full_), std::vector<std::string>{"target"});
        }
        EXPECT_EQ(w.write(source_, target), 0) << "the seam is off again";
        fs::remove(target);
    }
}

TEST_F(WriteFaultTest, WritesFitUntilTheSpaceLeftIsUsedUp) {
    const std::string target = full_ + "/copy.bin";
    {
        // The copy goes in chunks of 1 MiB: two fit, the third does not.
        testsupport::ScopedFullDisk disk(full_, 2 << 20);
        EXPECT_EQ(platform::copyFile(source_, target), ENOSPC);
        EXPECT_FALSE(testsupport::exists(target)) << "a copy that broke off is removed";
    }
    {
        testsupport::ScopedFullDisk disk(full_, 3 << 20);
        EXPECT_EQ(platform::copyFile(source_, target), 0);
        EXPECT_EQ(fs::file_size(target), 3u << 20);
    }
}

TEST_F(WriteFaultTest, OnlyTheFilesUnderTheFolderAreAffected) {
    testsupport::ScopedFullDisk disk(full_);
    // A name that starts like the folder's is another folder.
    for (const std::string& elsewhere : {workDir() + "/other.txt", full_ + "-sibling/other.txt"}) {
        SCOPED_TRACE(elsewhere);
        fs::create_directories(fs::path(elsewhere).parent_path());
        EXPECT_TRUE(platform::writeCrLfFile(platform::fromUtf8(elsewhere), "fine\n"));
        EXPECT_EQ(readFile(elsewhere), "fine\r\n");
    }
    fs::create_directories(full_ + "/deeper");
    platform::FileDescriptor below(::open((full_ + "/deeper/file").c_str(), O_WRONLY | O_CREAT, 0644));
    ASSERT_TRUE(below.valid());
    errno = 0;
    EXPECT_FALSE(platform::writeAll(below.get(), "x", 1));
    EXPECT_EQ(errno, ENOSPC);
}

}  // namespace
