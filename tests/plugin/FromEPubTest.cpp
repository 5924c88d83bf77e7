/*
 * Runs FromEPub from Lua on zips built entry by entry, and checks the returned paths, the reported
 * text and the files on disk. A test writes its book to the path that the Lua global "book" holds,
 * then makes the call and reads the single report. A success gives the paths in archive order, or
 * no value at all when the book has no image. A failure gives no value, one FAIL report and an
 * empty output folder. Whole folders are listed and compared, so a stray file fails a test as
 * surely as a missing one.
 */
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <cstdio>
#include <set>
#include <unistd.h>

#include "ScriptFixture.h"
#include "ZipFixtures.h"

using namespace toolstest;
namespace fs = boost::filesystem;

namespace {

using Strings = std::vector<std::string>;

// Everything below `dir`, as relative paths.
std::set<std::string> filesBelow(const std::string& dir) {
    // Folders are listed as well as files: below the work folder the set holds "out" next to
    // "out/a.jpg". The set sorts the names, so the order in which the system reads a folder does
    // not matter.
    std::set<std::string> files;
    for (fs::recursive_directory_iterator it(dir), end; it != end; ++it)
        files.insert(fs::relative(it->path(), dir).string());
    return files;
}

// `book` and `out` exist twice with the same values, as members for the expected paths and as Lua
// globals for the calls. Changing a member alone does not change what the script sees.
class FromEPubTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        // Only the path is fixed here; the book does not exist until a test calls writeBook().
        book = workDir() + "/book.epub";
        out = workDir() + "/out";
        fs::create_directory(out);
        setGlobal("book", book);
        setGlobal("out", out);
    }
    // Uses the same path each time, so a test can replace its book and call again.
    void writeBook(const std::vector<ZipEntry>& entries) { writeZip(book, entries); }
    // FromEPub(book, out): the returned paths, checking that the call left no copy behind.
    Strings extract(const std::string& arguments = "book, out") {
        // `arguments` is Lua source pasted between the parentheses, so a test can pass an
        // expression such as "book, out .. '/'".
        const int results = run("FromEPub(" + arguments + ")");
        EXPECT_TRUE(tempEntries().empty());
        // Without a result there is no table to read. The empty list then stands for a failure or
        // for a book without images, and only received() tells which.
        if (results == 0) return {};
        EXPECT_EQ(1, results);
        return arrayAtTop();
    }

    std::string book;
    std::string out;
};

TEST_F(FromEPubTest, WritesTheImagesInArchiveOrder) {
    writeBook(sampleBook("1111"));
    // The extra parentheses are needed: braces do not hide a comma from the preprocessor, and
    // EXPECT_EQ would be handed three arguments.
    EXPECT_EQ((Strings{out + "/a.jpg", out + "/b.png"}), extract());
    EXPECT_EQ(Strings{"FromEPub:OK"}, received());
    EXPECT_EQ(jpegFixture(), testsupport::readFile(out + "/a.jpg"));
    EXPECT_EQ(pngFixture(), testsupport::readFile(out + "/b.png"));
    EXPECT_EQ((std::set<std::string>{"a.jpg", "b.png"}), filesBelow(out));
}

// A picture of no bytes is still a picture of the book: it is written, as an empty file.
TEST_F(FromEPubTest, WritesAnEmptyImageAsAnEmptyFile) {
    auto entries = sampleBook("1111");
    // findEntry() points into `entries`, so the change has to come before the book is written.
    findEntry(entries, "OEBPS/Images/b.png")->content.clear();
    writeBook(entries);
    EXPECT_EQ((Strings{out + "/a.jpg", out + "/b.png"}), extract());
    EXPECT_EQ(Strings{"FromEPub:OK"}, received());
    EXPECT_EQ("", testsupport::readFile(out + "/b.png"));
    EXPECT_EQ((std::set<std::string>{"a.jpg", "b.png"}), filesBelow(out));
}

TEST_F(FromEPubTest, BookWithoutImagesGivesOkAndNothing) {
    writeBook({{"mimetype", "application/epub+zip", true},
               {"OEBPS/Text/Part.xhtml", "<p/>"},
               {"OEBPS/Images/", ""}});
    // Called through run() because extract() would give the same empty list for no result and for
    // an empty table. The entry that ends in a slash is a folder and gives no file.
    EXPECT_EQ(0, run("FromEPub(book, out)"));
    EXPECT_EQ(Strings{"FromEPub:OK"}, received());
    EXPECT_TRUE(filesBelow(out).empty());
}

// Without a package: every entry with an image extension, in any folder; one name given once.
TEST_F(FromEPubTest, WithoutAPackageTakesEveryImageFileAndNamesEachOnce) {
    writeBook({
        {"oebps/IMAGES/A.png", "A"},
        {"OEBPS/Text/not-an-image.png", "T"},
        {"OEBPS/ImagesOld/old.gif", "G"},
        {"OEBPS/Images/empty.png", ""},
        {"OEBPS/Images/sub/", ""},
        {"OEBPS/Images/one/same.jpg", "first"},
        {"OEBPS/Images/two/same.jpg", "second"},
        {"OEBPS/Text/Part.xhtml", "<p/>"},
    });
    // The second same.jpg gets its number before the extension, in archive order: one/same.jpg
    // becomes same.jpg and two/same.jpg becomes same-2.jpg. The upper case in A.png is kept, and
    // the folder entry and the page give nothing.
    EXPECT_EQ((Strings{out + "/A.png", out + "/not-an-image.png", out + "/old.gif", out + "/empty.png",
                       out + "/same.jpg", out + "/same-2.jpg"}),
              extract());
    EXPECT_EQ(Strings{"FromEPub:OK"}, received());
    EXPECT_EQ("A", testsupport::readFile(out + "/A.png"));
    // The contents show which entry got the plain name: the one that comes first in the archive.
    EXPECT_EQ("first", testsupport::readFile(out + "/same.jpg"));
    EXPECT_EQ("second", testsupport::readFile(out + "/same-2.jpg"));
    EXPECT_EQ("", testsupport::readFile(out + "/empty.png"));
    EXPECT_EQ((std::set<std::string>{"A.png", "not-an-image.png", "old.gif", "empty.png", "same.jpg", "same-2.jpg"}),
              filesBelow(out));
}

TEST_F(FromEPubTest, JoinsTheOutputFolderWithOneSlashAlways) {
    writeBook(sampleBook("1111"));
    // The slash is added without a look at the end of the folder, so "out/" and "a.jpg" give
    // "out//a.jpg". A script gets the path back in just that form.
    EXPECT_EQ((Strings{out + "//a.jpg", out + "//b.png"}), extract("book, out .. '/'"));
}

// Only the last component of a name reaches the output path: nothing lands outside `out`.
TEST_F(FromEPubTest, UnsafeNamesStayInsideTheOutputFolder) {
    writeBook({
        {"OEBPS/Images/../../../../escaped.png", "1"},
        {"OEBPS\\Images\\..\\..\\back.png", "2"},
        {"oebps/images//tmp/absolute.png", "3"},
        {"/OEBPS/Images/rooted.png", "4"},
        {"OEBPS/Images/sub\\inner.png", "5"},
    });
    // Both kinds of slash separate components, even mixed in one name:
    // "OEBPS/Images/sub\inner.png" ends up as inner.png.
    EXPECT_EQ((Strings{out + "/escaped.png", out + "/back.png", out + "/absolute.png",
                       out + "/rooted.png", out + "/inner.png"}),
              extract());
    // Listed from the work folder rather than from `out`, so a file written beside the output
    // folder would show up too.
    EXPECT_EQ((std::set<std::string>{"book.epub", "out", "out/escaped.png", "out/back.png",
                                     "out/absolute.png", "out/rooted.png", "out/inner.png"}),
              filesBelow(workDir()));
}

// A name without a file name is no image, in the manifest or without one.
TEST_F(FromEPubTest, NamesWithoutAFileNameAreNoImages) {
    for (const char* name :
         {"OEBPS/Images/..", "OEBPS/Images/.", "OEBPS/Images/sub/", "OEBPS\\Images\\..\\"}) {
        SCOPED_TRACE(name);
        // The proper image next to the odd name shows that the odd one is passed over without
        // failing the call.
        writeBook({{"OEBPS/Images/before.png", "b"}, {name, "content"}});
        EXPECT_EQ(Strings{out + "/before.png"}, extract());
        EXPECT_EQ(Strings{"FromEPub:OK"}, received());
        EXPECT_EQ((std::set<std::string>{"book.epub", "out", "out/before.png"}),
                  filesBelow(workDir()));
        // Removed so that the listing of the next round can show only what that round wrote.
        fs::remove(out + "/before.png");
    }
}

TEST_F(FromEPubTest, FailuresReportAndReturnNothing) {
    writeZip(workDir() + "/good.epub", sampleBook("1111"));
    std::string badCrc = testsupport::readFile(workDir() + "/good.epub");
    // Only the stored checksum of the second image changes. The first one is intact and gets
    // written before the fault is met, so this case also covers taking it back.
    patchEntry(badCrc, "OEBPS/Images/b.png", Field::Crc, 0);
    testsupport::writeFile(workDir() + "/damaged.epub", badCrc);
    testsupport::writeFile(workDir() + "/text.epub", "plain text");
    // Writes a damaged copy of good.epub and returns the Lua arguments for it. The file name
    // carries the number of the enumerator: the expected text "broken4.epub" below holds only
    // while HugeSize has the value 4.
    const auto broken = [&](Damage damage) {
        const std::string path = workDir() + "/broken" + std::to_string(int(damage)) + ".epub";
        testsupport::writeFile(path, damaged(testsupport::readFile(workDir() + "/good.epub"),
                                             damage, "OEBPS/Images/b.png"));
        return "'" + path + "', out";
    };
    // Ends before the number in the file name, so one prefix fits each damaged book that cannot be
    // opened.
    const std::string cantOpen = "FromEPub:FAIL - Can't open zip file " + workDir() + "/broken";
    const std::string cantExtract = "FromEPub:FAIL - Can't extract entry from zip: OEBPS/Images/";
    const std::string cantRead = "FromEPub:FAIL - Can't read file ";
    // One call for each case. A text with a NUL inside is handled as an empty one, not as the part
    // before the NUL: the report for 'good.epub\0.old' names no file, and the folder with '\0/sub'
    // counts as not given. Numbers are accepted as texts, so 12 is looked for as a file, while a
    // table, nil or a wrong number of arguments is refused.
    const struct {
        const char* label;
        std::string arguments;
        std::string report;  // a prefix of the only callback
        std::set<std::string> written;
    } cases[] = {
        {"truncated", broken(Damage::Truncated), cantOpen, {}},
        {"damaged central directory", broken(Damage::CentralDirectory), cantOpen, {}},
        // A failed call takes back the images it wrote before the failure.
        {"encrypted second image", broken(Damage::Encrypted), cantExtract + "b.png in", {}},
        {"second image by an unknown method", broken(Damage::UnknownMethod), cantExtract + "b.png in", {}},
        {"second image declares 4 GB", broken(Damage::HugeSize),
         cantExtract + "b.png in " + workDir() + "/broken4.epub: the image is larger than 1024 MB", {}},
        {"missing output folder",
         "'" + workDir() + "/good.epub', out .. '/missing'",
         cantExtract + "a.jpg in " + workDir() + "/good.epub: can't create a file in " + out +
             "/missing: No such file or directory",
         {}},
        {"damaged second image",
         "'" + workDir() + "/damaged.epub', out",
         cantExtract + "b.png in " + workDir() + "/damaged.epub: the entry's data is damaged",
         {}},
        {"not a zip",
         "'" + workDir() + "/text.epub', out",
         "FromEPub:FAIL - Can't open zip file " + workDir() + "/text.epub",
         {}},
        {"missing book",
         "'" + workDir() + "/missing.epub', out",
         cantRead + workDir() + "/missing.epub: No such file or directory",
         {}},
        {"output folder cut at a NUL",
         "'" + workDir() + "/good.epub', out .. '\\0/sub'",
         cantExtract + "a.jpg in " + workDir() + "/good.epub: no output folder given",
         {}},
        {"book path cut at a NUL",
         "'" + workDir() + "/good.epub\\0.old', out",
         cantRead + ": No such file or directory",
         {}},
        {"numbers are strings", "12, 34", cantRead + "12: No such file or directory", {}},
        {"no arguments", "", "FromEPub:FAIL - Invalid arguments", {}},
        {"one argument", "book", "FromEPub:FAIL - Invalid arguments", {}},
        {"three arguments", "book, out, out", "FromEPub:FAIL - Invalid arguments", {}},
        {"table argument", "book, {}", "FromEPub:FAIL - Invalid arguments", {}},
        {"nil argument", "nil, out", "FromEPub:FAIL - Invalid arguments", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Made anew for each case, so that the listing below shows only what this call left
        // behind.
        fs::remove_all(out);
        fs::create_directory(out);
        EXPECT_EQ(0, run("FromEPub(" + c.arguments + ")"));
        const Strings reports = received();
        ASSERT_EQ(1u, reports.size());
        // Compared as a prefix, because some of the expected texts stop before the end of the
        // message.
        EXPECT_EQ(0u, reports[0].rfind(c.report, 0)) << reports[0];
        EXPECT_EQ(c.written, filesBelow(out));
        EXPECT_TRUE(tempEntries().empty());
    }
}

// An empty text names no folder: the images must not land in the root folder.
TEST_F(FromEPubTest, EmptyOutputFolderFailsWithoutWriting) {
    // The process number keeps the name apart from other runs and from files that already lie in
    // the root folder.
    const std::string name = "epub-from-empty-folder-" + std::to_string(::getpid()) + ".png";
    writeBook({{"OEBPS/Images/" + name, "image"}});
    EXPECT_TRUE(extract("book, ''").empty());
    EXPECT_EQ(Strings{"FromEPub:FAIL - Can't extract entry from zip: OEBPS/Images/" + name + " in " +
                      book + ": no output folder given"},
              received());
    // An empty folder joined with a slash and the name would give a path right below the root.
    EXPECT_FALSE(testsupport::exists("/" + name));
    // Cleans up if the check above has failed; otherwise there is nothing to remove and the result
    // does not matter.
    std::remove(("/" + name).c_str());

    // The same empty folder is no error when the book has no image: it counts only once there is
    // something to write.
    writeBook({{"OEBPS/Text/Part.xhtml", "<p/>"}});
    EXPECT_TRUE(extract("book, ''").empty());
    EXPECT_EQ(Strings{"FromEPub:OK"}, received());
}

}  // namespace
