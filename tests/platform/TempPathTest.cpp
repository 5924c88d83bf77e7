/*
 * Checks where temporary files go, how their names are formed and how new folders are made. The
 * folder comes from TMPDIR, and the name functions put a filled-in pattern behind it without
 * touching the disk. Making a folder is a separate call that reports whether it made a new one.
 * The fixture's tempEntries() shows that nothing was left in the temporary folder.
 */
#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>
#include <cstdlib>
#include <regex>

#include "TestSupport.h"
#include "platform/Strings.h"
#include "platform/TempPath.h"

namespace {

class TempPath : public testsupport::PrivateTempTest {};

TEST_F(TempPath, TemporaryDirectoryFollowsTmpdir) {
    struct Case {
        const char* tmpdir;  // null: unset
        const char* expected;
    };
    // Slashes at the end are dropped so that a name can be joined with one "/", except where "/"
    // is the whole path.
    const Case cases[] = {
        {"/var/spool/x", "/var/spool/x"},
        {"/var/spool/x//", "/var/spool/x"},
        {"/", "/"},
        {"", "/tmp"},
        {nullptr, "/tmp"},
    };
    // The variable changes between calls, so the folder must be looked up anew on each call and
    // not kept from the first.
    for (const auto& c : cases) {
        if (c.tmpdir)
            setenv("TMPDIR", c.tmpdir, 1);
        else
            unsetenv("TMPDIR");
        EXPECT_EQ(platform::toUtf8(platform::userTempDirectory()), c.expected)
            << (c.tmpdir ? c.tmpdir : "(unset)");
    }
}

TEST_F(TempPath, UniqueNamesFillThePatternAndCreateNothing) {
    const std::string dir = tempDir();
    const std::string name = platform::toUtf8(platform::tempFilePath());
    EXPECT_TRUE(std::regex_match(name, std::regex(dir + "/epubConverter_[0-9a-f]{8}\\.tmp"))) << name;
    // Two calls in a row must differ even though no file was made under the first name.
    EXPECT_NE(platform::tempFilePath(), platform::tempFilePath());

    // Each "%" becomes one hexadecimal digit and the rest is kept, so a pattern without any, like
    // "fixed" below, gives the same path each time.
    const std::string other = platform::toUtf8(platform::uniqueTempPath(u"x-%%%%-%%%%.zip"));
    EXPECT_TRUE(std::regex_match(other, std::regex(dir + "/x-[0-9a-f]{4}-[0-9a-f]{4}\\.zip"))) << other;
    EXPECT_EQ(platform::toUtf8(platform::uniqueTempPath(u"fixed")), dir + "/fixed");

    EXPECT_TRUE(tempEntries().empty());
}

TEST_F(TempPath, NewDirectoryMustBeNewAndFailuresLeaveNothing) {
    namespace fs = boost::filesystem;
    const std::string dir = workDir();
    testsupport::writeFile(dir + "/plain", "x");
    fs::create_directories(dir + "/old");
    struct Case {
        std::string path;
        bool made;
    };
    // A file in the place of a parent stops the call, and /proc takes no new folders even from
    // root, so these rows fail for any user.
    const Case cases[] = {
        {dir + "/new", true},
        {dir + "/a/b/c", true},  // with its missing parents
        {dir + "/old", false},   // there already
        {dir + "/plain", false},
        {dir + "/plain/a/b", false},
        {"/proc/a/b", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::createNewDirectory(platform::fromUtf8(c.path)), c.made) << c.path;
        if (c.made) {
            EXPECT_TRUE(fs::is_directory(c.path)) << c.path;
        }
    }
    // A refused call must leave the folder or file that was in the way as it was.
    EXPECT_TRUE(fs::is_directory(dir + "/old"));
    EXPECT_EQ(testsupport::readFile(dir + "/plain"), "x");
    EXPECT_FALSE(fs::exists("/proc/a"));
    EXPECT_TRUE(tempEntries().empty());
}

}  // namespace
