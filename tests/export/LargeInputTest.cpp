// Large and sparse inputs, as a hostile page author or a careless script gives them: each is
// refused before it is read or copied whole (or, within the limits, copied with its holes), with
// an error that names the file, in little memory and in a temporary directory of 64 MB.
#include <fcntl.h>
#include <unistd.h>

#include "FaultFixture.h"

using testsupport::exists;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// Far below what reading any of the inputs whole would take.
constexpr long kPeakLimitKilobytes = 512 * 1024;

// A file of `size` bytes that holds only `start`: the rest is a hole.
void writeSparse(const std::string& path, const std::string& start, off_t size) {
    writeFile(path, start);
    ASSERT_EQ(::truncate(path.c_str(), size), 0) << path;
}

class LargeInputTest : public faulttest::FaultTest {
protected:
    void SetUp() override {
        FaultTest::SetUp();
        std::string why;
        if (!isolate(why)) GTEST_SKIP() << why;
        prepareTarget();
        mountTmpfs(tempDir(), "64m");
    }
};

TEST_F(LargeInputTest, PagesStyleSheetsAndPicturesAreSizedBeforeTheyAreRead) {
    const std::string dir = workDir() + "/in";
    std::string text;
    while (text.size() < (64 << 10)) text += "<p>Some text of a page.</p>\n";
    struct Case {
        std::string file;
        std::string start;
        off_t size;
        const char* inserted;  // the line the script prints
        std::string error;     // after the path; empty for none
    };
    const Case cases[] = {
        {"nul.html", "", 2ll << 30, "insert false InsertImage:FAIL", ": not a text file (it holds NUL bytes)"},
        {"long.html", text, 40ll << 20, "insert false InsertImage:FAIL",
         ": larger than 32 MB, the most that is read of such a file"},
        {"huge.jpg", testsupport::kJpegStart, 10ll << 30, "insert false InsertImage:FAIL",
         ": larger than 1024 MB, the most a file of a book may be"},
        {"text.jpg", "just text", 9, "insert false InsertImage:FAIL", ": its bytes are not those of a JPEG picture"},
        // Within the limits, and copied as what it holds: 200 MB would not fit in the folder.
        {"holes.jpg", testsupport::kJpegStart, 200ll << 20, "insert true InsertImage:OK", ""},
        {"sheet.html", "<html><head><title>S</title><link rel=\"stylesheet\" href=\"big.css\"/></head><body><p>x</p></body></html>",
         0, "insert true InsertImage:OK", ""},
    };
    std::vector<std::string> args{target_};
    std::vector<std::string> errors;
    for (const Case& c : cases) {
        writeSparse(dir + "/" + c.file, c.start, std::max<off_t>(c.size, c.start.size()));
        args.push_back(dir + "/" + c.file);
        args.push_back("Title");
        if (!c.error.empty()) errors.push_back("Error:" + dir + "/" + c.file + c.error);
    }
    writeSparse(dir + "/big.css", "p{color:red}", 2ll << 30);
    errors.push_back("Error:" + dir + "/sheet.html: style sheet \"big.css\" left out: larger than 16 MB, the most that "
                     "is read of such a file");

    const faulttest::HostResult result = runHost(args);
    EXPECT_EQ(result.status, 0) << result.err;
    const auto inserted = faulttest::lines(result.out, "insert");
    ASSERT_EQ(inserted.size(), std::size(cases)) << result.out;
    for (std::size_t i = 0; i < inserted.size(); ++i) EXPECT_EQ(inserted[i], cases[i].inserted) << cases[i].file;
    EXPECT_EQ(faulttest::errorLines(result.err), errors) << result.err;
    EXPECT_EQ(faulttest::line(result.out, "close"), "close true Close:OK") << result.err;
    EXPECT_LT(result.peakKilobytes, kPeakLimitKilobytes);
    EXPECT_TRUE(exists(target_));
    EXPECT_EQ(tempEntries(), std::vector<std::string>{});
    EXPECT_EQ(shmEntries(), std::vector<std::string>{});
}

// A 10 GB sparse file given as a book is refused as no zip archive: its copy keeps the holes,
// where a copy of every byte would fill the temporary directory first.
TEST_F(LargeInputTest, ASparseFileGivenAsABookIsRefusedUncopied) {
    const std::string book = workDir() + "/sparse.epub";
    writeSparse(book, "", 10ll << 30);
    const std::string other = workDir() + "/other.epub";
    writeFile(other, "PK");
    const std::string script = workDir() + "/tools.lua";
    writeFile(script, R"(
local texts = {}
function CallBack(text) texts[#texts + 1] = text end
FromEPub(arg[1], arg[2])
CompareEPubs(arg[1], arg[3])
for _, text in ipairs(texts) do print("result " .. text) end
)");
    const faulttest::HostResult result = finishHost(startScript(script, {book, outDir_, other}, false));
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(faulttest::lines(result.out, "result"),
              (std::vector<std::string>{"result FromEPub:FAIL - Can't open zip file " + book,
                                        "result CompareEPubs:FAIL - Can't open zip file " + book}))
        << result.out << result.err;
    EXPECT_LT(result.peakKilobytes, kPeakLimitKilobytes);
    EXPECT_EQ(entries(outDir_), std::vector<std::string>{});
    EXPECT_EQ(tempEntries(), std::vector<std::string>{});
}

}  // namespace
