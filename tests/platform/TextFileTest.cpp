// The CR LF text-file writer: line ends, replacement, and failures that keep the old file.
#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>
#include <csignal>
#include <sys/resource.h>

#include "TestSupport.h"
#include "platform/Strings.h"
#include "platform/TextFile.h"

namespace {

// Each test writes in the fixture's own work folder, which starts out empty, so the tests can
// count its entries afterwards.
class TextFile : public testsupport::PrivateTempTest {
protected:
    // Gives the UTF-16 path that writeCrLfFile takes; reading back goes through workDir() in
    // UTF-8.
    std::u16string path(const std::string& name) const {
        return platform::fromUtf8(workDir() + "/" + name);
    }
};

TEST_F(TextFile, EveryLineFeedBecomesCrLf) {
    struct Case {
        std::string in;
        std::string out;
    };
    // Each line feed gets a carriage return with no look at what stands before it. The lengths 13
    // and 14 take in the closing NUL of their literals, so that row also has a NUL after its line
    // end.
    const Case cases[] = {
        {"", ""},
        {"no line end", "no line end"},
        {"a\nb\n", "a\r\nb\r\n"},
        {"\n\n", "\r\n\r\n"},
        {"already\r\n", "already\r\r\n"},  // as a text-mode stream writes it
        {std::string("\xEF\xBB\xBFnul\0byte\n", 13), std::string("\xEF\xBB\xBFnul\0byte\r\n", 14)},
    };
    // All rows write the same file, so each one also replaces what the row before it left.
    for (const auto& c : cases) {
        ASSERT_TRUE(platform::writeCrLfFile(path("out.txt"), c.in));
        EXPECT_EQ(testsupport::readFile(workDir() + "/out.txt"), c.out);
    }
}

TEST_F(TextFile, ReplacesAnExistingFile) {
    // The old content is longer than the new, so any of it left behind the new text would show.
    testsupport::writeFile(workDir() + "/old.txt", "a much longer old content\n");
    ASSERT_TRUE(platform::writeCrLfFile(path("old.txt"), "new"));
    EXPECT_EQ(testsupport::readFile(workDir() + "/old.txt"), "new");
}

TEST_F(TextFile, UnwritablePathsFail) {
    testsupport::writeFile(workDir() + "/plain", "x");
    // Missing parent folders are not made, and a lone surrogate has no UTF-8 form, so the last
    // path cannot be turned into a file name.
    const std::u16string cases[] = {
        path("missing/dir/out.txt"),
        path(""),  // the work folder itself
        path("plain/out.txt"),
        u"",
        platform::fromUtf8(workDir()) + u"/bad" + std::u16string(1, u'\xD800'),
    };
    for (const auto& target : cases) EXPECT_FALSE(platform::writeCrLfFile(target, "x\n"));
    EXPECT_EQ(testsupport::readFile(workDir() + "/plain"), "x");
    EXPECT_FALSE(testsupport::exists(workDir() + "/missing"));
    // Counting the entries also catches a partial file under a name the test does not know.
    EXPECT_EQ(std::distance(boost::filesystem::directory_iterator(workDir()), {}), 1) << "only plain";
}

// A write that breaks off part way leaves the old file whole and no partial file beside it.
TEST_F(TextFile, WriteThatBreaksOffKeepsTheOldFile) {
    const std::string old = workDir() + "/page.xhtml";
    testsupport::writeFile(old, "old content\r\n");
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Only the soft limit is lowered; with the hard limit untouched, the old value can be set
    // again without privileges.
    rlimit small = saved;
    small.rlim_cur = 4096;
    // Writing past the limit raises SIGXFSZ, which ends the process by default. When it is
    // ignored, the write fails with an error instead.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // 64 KiB against a limit of 4 KiB, so the contents cannot be written whole.
    const bool written = platform::writeCrLfFile(path("page.xhtml"), std::string(64 * 1024, 'x'));
    // The limit holds for the whole process, so it is lifted before the checks, and before the
    // signal gets its old handling back.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_FALSE(written);
    EXPECT_EQ(testsupport::readFile(old), "old content\r\n");
    EXPECT_EQ(std::distance(boost::filesystem::directory_iterator(workDir()), {}), 1) << "only the page";
}

}  // namespace
