#include <gtest/gtest.h>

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
    const Case cases[] = {
        {"/var/spool/x", "/var/spool/x"},
        {"/var/spool/x//", "/var/spool/x"},
        {"/", "/"},
        {"", "/tmp"},
        {nullptr, "/tmp"},
    };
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
    EXPECT_NE(platform::tempFilePath(), platform::tempFilePath());

    const std::string other = platform::toUtf8(platform::uniqueTempPath(u"x-%%%%-%%%%.zip"));
    EXPECT_TRUE(std::regex_match(other, std::regex(dir + "/x-[0-9a-f]{4}-[0-9a-f]{4}\\.zip"))) << other;
    EXPECT_EQ(platform::toUtf8(platform::uniqueTempPath(u"fixed")), dir + "/fixed");

    EXPECT_TRUE(tempEntries().empty());
}

}  // namespace
