// Files and folders the host may not read or write. Root reads and writes everything, so these
// run the host as an unprivileged user, or behind a read-only mount.
#include <sys/stat.h>

#include <boost/filesystem.hpp>
#include <regex>
#include <set>
#include <sstream>

#include "FaultFixture.h"

using testsupport::exists;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// Any bytes will do for the earlier book, because the tests only compare them and never open them
// as an archive.
const std::string kPrevious = "the book exported before, which must survive";

class AccessFaultTest : public faulttest::FaultTest {
protected:
    // The second check runs only if the first succeeds, and whichever fails gives the reason for
    // the skip. GTEST_SKIP returns from SetUp, so the target is prepared only when both hold.
    void SetUp() override {
        FaultTest::SetUp();
        std::string why;
        if (!isolate(why) || !canRunUnprivileged(why)) GTEST_SKIP() << why;
        prepareTarget();
    }

    // A file of the test's own that the host cannot read.
    std::string lockedCopy(const std::string& name, const std::string& bytes) const {
        const std::string path = workDir() + "/in/" + name;
        writeFile(path, bytes);
        // The permissions are taken away after the bytes are written. Mode 0 shuts out every user
        // but root, so the file is unreadable only to a host that runs unprivileged.
        EXPECT_EQ(::chmod(path.c_str(), 0), 0);
        return path;
    }

};

// A missing entry fails the test here and yields an empty string. That failure matters to callers
// that check a text is absent, as their own check would pass on an empty string.
std::string entryData(const std::vector<exporttest::ArchiveEntry>& archive, const std::string& name) {
    for (const auto& entry : archive)
        if (entry.name == name) return entry.data;
    ADD_FAILURE() << "no entry " << name;
    return {};
}

TEST_F(AccessFaultTest, UnreadableImagesAndPagesAreReportedAndTheBookStaysWhole) {
    // The unprivileged host must be able to write to both folders, so that the locked inputs are
    // the only obstacle in this test.
    giveAway(tempDir());
    giveAway(outDir_);
    const std::string jpeg = readFile(exporttest::fixture("small.jpg"));
    const std::string lockedJpeg = lockedCopy("locked.jpg", jpeg);
    lockedCopy("locked.png", readFile(exporttest::fixture("small.png")));
    const std::string page = workDir() + "/in/page.html";
    writeFile(page, "<html><head><title>Page</title></head><body><p>Text <img src=\"locked.png\"/></p></body></html>");
    const std::string lockedPage = lockedCopy("secret.html", "<html><body><p>Secret</p></body></html>");

    const std::string readable = workDir() + "/in/small.jpg";
    writeFile(readable, jpeg);
    // After the target come pairs of a file and its title, here four pairs for four insert lines.
    // The last argument makes the host run unprivileged.
    const auto result = runHost({target_, lockedJpeg, "Lost", page, "", lockedPage, "", readable, "Kept"}, true);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(faulttest::lines(result.out, "insert"),
              (std::vector<std::string>{"insert false InsertImage:FAIL", "insert true InsertImage:OK",
                                        "insert false InsertImage:FAIL", "insert true InsertImage:OK"}));
    // Three errors stand against two failed inserts: the page with the locked picture reports it
    // but is still taken. The paths in the messages are those the unprivileged host sees, hence
    // visible().
    EXPECT_EQ(faulttest::errorLines(result.err),
              (std::vector<std::string>{"Error:Can't copy file",
                                        "Error:" + visible(page) + ": image \"locked.png\" left out: cannot be read",
                                        "Error:" + visible(lockedPage) + ": cannot be read"}));
    EXPECT_EQ(faulttest::line(result.out, "close"), "close true Close:OK");

    // The picture that could not be copied and the unreadable page added nothing; the page whose
    // picture could not be read is in the book without it; the readable picture is in, whole.
    const auto archive = exporttest::readArchive(target_);
    // Folder entries end in a slash and are left out, so only files are compared, in the order the
    // archive holds them.
    std::vector<std::string> files;
    for (const auto& entry : archive)
        if (entry.name.back() != '/') files.push_back(entry.name);
    // Failed inserts use up no number: the readable picture was the fourth insert, yet its page is
    // Part00002, the second in the book.
    EXPECT_EQ(files, (std::vector<std::string>{"mimetype", "META-INF/container.xml", "OEBPS/content.opf",
                                               "OEBPS/Images/secimage.jpg", "OEBPS/Text/Part.xhtml",
                                               "OEBPS/Text/Part00002.xhtml", "OEBPS/toc.ncx"}));
    EXPECT_EQ(entryData(archive, "OEBPS/Images/secimage.jpg"), jpeg);
    EXPECT_NE(entryData(archive, "OEBPS/Text/Part.xhtml").find("<title>Page</title>"), std::string::npos);
    EXPECT_EQ(entryData(archive, "OEBPS/Text/Part.xhtml").find("<img"), std::string::npos);
    EXPECT_NE(entryData(archive, "OEBPS/Text/Part00002.xhtml").find("<title>Kept 2</title>"), std::string::npos);
    const std::string opf = entryData(archive, "OEBPS/content.opf");
    for (const char* listed : {"Text/Part.xhtml", "Text/Part00002.xhtml", "Images/secimage.jpg"})
        EXPECT_NE(opf.find(listed), std::string::npos) << listed;
    EXPECT_EQ(opf.find("png"), std::string::npos) << opf;

    // A checker finds no fault.
    const std::string jar = "/usr/share/java/epubcheck.jar";
    if (!exists(jar)) {
        ADD_FAILURE() << "epubcheck is not installed";
    } else {
        const std::string report = workDir() + "/epubcheck.txt";
        std::system(("java -jar " + jar + " '" + target_ + "' > '" + report + "' 2>&1").c_str());
        std::istringstream lines(readFile(report));
        // The groups are the severity, the code and the place inside the book. "ERROR(RSC-005):
        // /x/book.epub/OEBPS/content.opf(3,5): ..." is kept as "RSC-005 OEBPS/content.opf"; the
        // set folds repeats of one code in one file.
        const std::regex complaint(R"(^(ERROR|FATAL|WARNING)\((\w+-\d+)\): [^(]*\.epub/?([^(]*))");
        std::set<std::string> found;
        for (std::string text; std::getline(lines, text);) {
            std::smatch match;
            if (std::regex_search(text, match, complaint)) found.insert(match[2].str() + " " + match[3].str());
        }
        EXPECT_EQ(found, std::set<std::string>{})
            << readFile(report);
    }
    EXPECT_EQ(tempEntries(), std::vector<std::string>{});
    EXPECT_EQ(shmEntries(), std::vector<std::string>{});
}

TEST_F(AccessFaultTest, TargetFolderWithoutWritePermission) {
    // Only the temporary folder is given away, so the book can be built there and the failure
    // comes at the last step, the copy to the target.
    giveAway(tempDir());
    const std::string image = workDir() + "/small.jpg";
    writeFile(image, readFile(exporttest::fixture("small.jpg")));
    struct Case {
        const char* name;
        bool readOnlyMount;  // else the host runs unprivileged in a folder of root's
        bool hadPrevious;
    };
    // The read-only mount comes last because nothing in the loop makes the folder writable again,
    // and each round begins by removing or writing the target.
    const Case cases[] = {
        {"not the user's folder", false, false},
        {"not the user's folder, previous book", false, true},
        {"read-only mount, previous book", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing a file that does not exist is no error, so the rounds without a previous book
        // pass here too.
        boost::filesystem::remove(target_);
        if (c.hadPrevious) writeFile(target_, kPrevious);
        if (c.readOnlyMount) makeReadOnly(outDir_);
        // A read-only mount stops root as well, so that case needs no unprivileged host, and the
        // target then keeps its plain path in the message.
        const auto result = runHost({target_, image, "Picture"}, !c.readOnlyMount);
        const std::string visibleTarget = c.readOnlyMount ? target_ : visible(target_);
        // The host exits with 0 although the book was not delivered; the failure shows only in its
        // "close" line and its error line.
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(faulttest::line(result.out, "insert"), "insert true InsertImage:OK");
        EXPECT_EQ(faulttest::line(result.out, "close"), "close false Close:FAIL");
        EXPECT_EQ(faulttest::errorLines(result.err),
                  std::vector<std::string>{"Error:##err_open_file## \"Can't copy temp file to " + visibleTarget + "\""});
        // The earlier book must keep its bytes and stand alone in the folder, with no partly
        // written file beside it. Without one, the folder must stay empty.
        if (c.hadPrevious) {
            EXPECT_TRUE(readFile(target_) == kPrevious) << "the previous book was replaced";
            EXPECT_EQ(entries(outDir_), std::vector<std::string>{"book.epub"});
        } else {
            EXPECT_EQ(entries(outDir_), std::vector<std::string>{});
        }
        EXPECT_EQ(tempEntries(), std::vector<std::string>{});
        EXPECT_EQ(shmEntries(), std::vector<std::string>{});
    }
}

TEST_F(AccessFaultTest, TemporaryDirectoryWithoutWritePermission) {
    // Nothing can be staged, so the book is never opened.
    giveAway(outDir_);
    const std::string image = workDir() + "/small.jpg";
    writeFile(image, readFile(exporttest::fixture("small.jpg")));
    // The mount again comes second, since it stays in place once made.
    for (const bool readOnlyMount : {false, true}) {
        SCOPED_TRACE(readOnlyMount ? "read-only mount" : "not the user's folder");
        if (readOnlyMount) makeReadOnly(tempDir());
        const auto result = runHost({target_, image, "Picture"}, !readOnlyMount);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(faulttest::line(result.out, "open"), "open false MakeEPub:FAIL");
        EXPECT_EQ(faulttest::errorLines(result.err), std::vector<std::string>{"Error:Can't create temp folder"});
        // The target folder was writable, so it is empty because the export stopped at opening,
        // not because writing there was refused.
        EXPECT_EQ(entries(outDir_), std::vector<std::string>{});
        EXPECT_EQ(tempEntries(), std::vector<std::string>{});
        EXPECT_EQ(shmEntries(), std::vector<std::string>{});
    }
}

}  // namespace
