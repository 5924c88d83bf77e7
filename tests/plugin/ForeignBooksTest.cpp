// Books written by other tools: pandoc, ebooklib and whatever EPUB files the system ships.
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <cstdlib>
#include <fstream>
#include <set>

#include "ScriptFixture.h"
#include "support/FixturePaths.h"
#include "ZipFixtures.h"
#include "core/FileKinds.h"
#include "platform/Strings.h"
#include "support/ZipEntries.h"

using namespace toolstest;
namespace fs = boost::filesystem;

namespace {

using Strings = std::vector<std::string>;

// The redirection is appended to the text, so in a chain joined with && it covers the last command
// only. A program that is missing, fails or is ended by a signal gives a status other than 0, and
// each of these counts as false.
bool succeeds(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// An absolute path, so that the check for the module and the scripts run later use the same
// interpreter, whatever PATH says.
const char kPython[] = "/usr/bin/python3";

// The picture is named without a folder: pandoc finds it because runTool() makes the work folder,
// where SetUp() puts small.jpg, the current one.
const char kMarkdown[] =
    "# Chapter one\n\nSome text.\n\n![A picture](small.jpg)\n\n# Chapter two\n\nMore text.\n";

// The same two chapters and picture as kMarkdown, in an OEBPS/Images layout.
const char kEbooklibScript[] = R"(
import sys
from ebooklib import epub
book = epub.EpubBook()
book.FOLDER_NAME = 'OEBPS'
book.set_identifier('urn:uuid:6f1d0c1e-8a53-4a8e-9a3e-3f0f3b6c2a11')
book.set_title('Sample')
book.set_language('en')
chapters = []
for number, (title, body) in enumerate([('Chapter one', '<p>Some text.</p><img src="../Images/small.jpg" alt="A picture"/>'),
                                        ('Chapter two', '<p>More text.</p>')], 1):
    chapter = epub.EpubHtml(title=title, file_name='Text/ch%d.xhtml' % number, lang='en')
    chapter.content = '<h1>%s</h1>%s' % (title, body)
    book.add_item(chapter)
    chapters.append(chapter)
with open(sys.argv[1], 'rb') as image:
    book.add_item(epub.EpubItem(uid='picture', file_name='Images/small.jpg', media_type='image/jpeg', content=image.read()))
book.toc = chapters
book.add_item(epub.EpubNcx())
book.spine = chapters
epub.write_epub(sys.argv[2], book)
)";

// Rewrites a zip with its entries in reverse order.
const char kReverseScript[] = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as source, zipfile.ZipFile(sys.argv[2], 'w', zipfile.ZIP_DEFLATED) as target:
    for info in reversed(source.infolist()):
        target.writestr(info, source.read(info))
)";

// The contents of every entry with an image extension, as read from the book itself.
std::multiset<std::string> imagesIn(const std::string& book) {
    // A multiset ignores names and order but keeps duplicates: two entries with the same bytes
    // count twice.
    std::multiset<std::string> images;
    for (const auto& entry : testsupport::readArchive(book)) {
        // Cutting off the folders first keeps a dot in a folder name from starting an extension:
        // "a.b/mimetype" becomes "mimetype", which has no dot. Without a slash rfind gives npos,
        // npos + 1 wraps to 0 and the whole name stays.
        const std::string name = entry.name.substr(entry.name.rfind('/') + 1);
        const std::size_t dot = name.rfind('.');
        // The extension is looked up in lower case and without its dot: "Images/Small.JPG" is
        // looked up as "jpg". A name without a dot gets a null type, which the next line has to
        // test before it reads the kind.
        const epub::FileType* type = dot == std::string::npos ? nullptr : epub::fileTypeOf(platform::asciiLower(name.substr(dot + 1)));
        if (type && type->kind == epub::FileKind::Image) images.insert(entry.data);
    }
    return images;
}

// The counterpart of imagesIn() for files on disk. When the two are equal, each image was written
// exactly once and with unchanged bytes, whatever name it got.
std::multiset<std::string> contentsOf(const Strings& paths) {
    std::multiset<std::string> contents;
    for (const auto& path : paths) contents.insert(testsupport::readFile(path));
    return contents;
}

// Builds books with the external tools and passes them to FromEPub and CompareEPubs through Lua.
// The two book builders return an empty path both when a tool is missing and when it fails, and
// the tests skip in either case.
class ForeignBooksTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        // Read and written rather than copied: the fixture may lie on another file system.
        testsupport::writeFile(workDir() + "/small.jpg", testsupport::readFile(testsupport::fixture("small.jpg")));
        fs::create_directory(workDir() + "/out");
        // runTool() names this folder as TMPDIR, so it has to exist before the first tool starts.
        fs::create_directory(workDir() + "/tooltmp");
        // The output folder stays the same for the whole test, while fromEPub() sets the global
        // "book" anew for each call.
        setGlobal("out", workDir() + "/out");
    }

    // Runs a tool in the work folder with a temporary folder of its own.
    bool runTool(const std::string& command) {
        // The cd lets commands use plain names such as small.jpg and book.md. The paths stand in
        // single quotes, so the work folder's own path must not contain one. TMPDIR is set for the
        // first program in `command` only.
        return succeeds("cd '" + workDir() + "' && TMPDIR='" + workDir() + "/tooltmp' " + command);
    }
    // Returns the full path, so the script can be named on a command line whatever the current
    // folder is.
    std::string script(const char* name, const char* text) {
        const std::string path = workDir() + "/" + name;
        testsupport::writeFile(path, text);
        return path;
    }
    std::string pandocBook() {
        // "command -v" is built into the shell, so the check itself needs no other program.
        if (!succeeds("command -v pandoc")) return {};
        testsupport::writeFile(workDir() + "/book.md", kMarkdown);
        // Pandoc takes the output format from the extension of the -o name.
        return runTool("pandoc --metadata title=Sample -o pandoc.epub book.md")
                   ? workDir() + "/pandoc.epub"
                   : "";
    }
    std::string ebooklibBook() {
        // Importing the module fails when the interpreter is missing as well as when only ebooklib
        // is, so one check covers both.
        if (!succeeds(std::string(kPython) + " -c 'import ebooklib'")) return {};
        const std::string writer = script("ebooklib_book.py", kEbooklibScript);
        // The order matters: the script reads the picture from its first argument and writes the
        // book to its second.
        return runTool(std::string(kPython) + " '" + writer + "' small.jpg ebooklib.epub")
                   ? workDir() + "/ebooklib.epub"
                   : "";
    }

    // Returns the report only if there was exactly one, so a test that expects "FromEPub:OK" also
    // proves that the callback ran once. Zero or several reports give an empty text.
    std::string fromEPub(const std::string& book, Strings& paths) {
        setGlobal("book", book);
        const int results = run("FromEPub(book, out)");
        // A book without images gives no result at all, so there is a table to read only when the
        // call returned one value.
        paths = results == 1 ? arrayAtTop() : Strings{};
        EXPECT_TRUE(tempEntries().empty());
        const Strings reports = received();
        return reports.size() == 1 ? reports[0] : "";
    }
    // "true", "false" or "none", with the single report in `report`.
    std::string compareEPubs(const std::string& a, const std::string& b, std::string& report) {
        setGlobal("a", a);
        setGlobal("b", b);
        const int results = run("CompareEPubs(a, b)");
        EXPECT_TRUE(tempEntries().empty());
        const Strings reports = received();
        report = reports.size() == 1 ? reports[0] : "";
        // "none" keeps a call that returned nothing apart from one that returned false, since both
        // would read as false below.
        if (results != 1) return "none";
        // The result is still on top of the Lua stack here, which relies on tempEntries() and
        // received() leaving the stack as run() left it.
        return lua_toboolean(L, -1) ? "true" : "false";
    }
};

TEST_F(ForeignBooksTest, EbooklibBookGivesItsImage) {
    const std::string book = ebooklibBook();
    if (book.empty()) GTEST_SKIP() << "python3 with ebooklib is not available";
    Strings paths;
    EXPECT_EQ("FromEPub:OK", fromEPub(book, paths));
    // The script stores the picture as Images/small.jpg, and only the last component of that name
    // is kept below the output folder.
    EXPECT_EQ(Strings{workDir() + "/out/small.jpg"}, paths);
    EXPECT_EQ(jpegFixture(), testsupport::readFile(workDir() + "/out/small.jpg"));
    EXPECT_EQ(imagesIn(book), contentsOf(paths));
}

// Pandoc keeps its pictures under EPUB/media/ and names them itself.
TEST_F(ForeignBooksTest, PandocBookGivesItsImage) {
    const std::string book = pandocBook();
    if (book.empty()) GTEST_SKIP() << "pandoc is not available";
    Strings paths;
    EXPECT_EQ("FromEPub:OK", fromEPub(book, paths));
    // An assertion that ends the test, because paths[0] is read next.
    ASSERT_EQ(1u, paths.size());
    EXPECT_EQ(jpegFixture(), testsupport::readFile(paths[0]));
    EXPECT_EQ(imagesIn(book), contentsOf(paths));
}

TEST_F(ForeignBooksTest, BooksEqualTheirCopiesAndDifferFromEachOther) {
    const std::string pandoc = pandocBook();
    const std::string ebooklib = ebooklibBook();
    if (pandoc.empty() || ebooklib.empty())
        GTEST_SKIP() << "pandoc or python3 with ebooklib is not available";
    const std::string reverser = script("reverse.py", kReverseScript);
    std::string report;
    for (const std::string& book : {pandoc, ebooklib}) {
        SCOPED_TRACE(book);
        // The copy has the same bytes under another name, so the name of the book must not count
        // in the comparison.
        fs::copy_file(book, book + ".copy.epub");
        EXPECT_EQ("true", compareEPubs(book, book + ".copy.epub", report));
        EXPECT_EQ("CompareEPubs:OK", report);
        // The reversed book holds the same entries, with the first one now last, and must still
        // compare as equal. Without this file the next check would fail for the wrong reason, so
        // the test ends here if the script does not run.
        ASSERT_TRUE(runTool(std::string(kPython) + " '" + reverser + "' '" + book + "' '" + book +
                            ".reversed.epub'"));
        EXPECT_EQ("true", compareEPubs(book, book + ".reversed.epub", report));
        // Equal books print nothing. This also means that any output after the loop comes from the
        // one comparison of different books.
        EXPECT_EQ("", output());
    }
    // Both books hold the same chapters and picture but are laid out differently by their tools. A
    // difference is a normal result, so the report is still OK.
    EXPECT_EQ("false", compareEPubs(pandoc, ebooklib, report));
    EXPECT_EQ("CompareEPubs:OK", report);
    // Searching backwards from position 0 can match only at the very start: the result is 0 for
    // this prefix and npos otherwise.
    EXPECT_EQ(0u, output().rfind("Files not equal: ", 0)) << output();
}

// Any EPUB that an installed package ships.
TEST_F(ForeignBooksTest, InstalledBooks) {
    Strings books;
    for (const char* root : {"/usr/share", "/usr/lib", "/opt"}) {
        // With an error code a root folder that does not exist just ends its loop instead of
        // throwing. The limit of five books holds for all the roots together; the walk goes on
        // after that but adds nothing.
        boost::system::error_code ec;
        for (fs::recursive_directory_iterator
                 it(root, fs::directory_options::skip_permission_denied, ec),
             end;
             !ec && it != end; it.increment(ec))
            if (fs::is_regular_file(it->path(), ec) && it->path().extension() == ".epub" &&
                books.size() < 5)
                books.push_back(it->path().string());
    }
    if (books.empty()) GTEST_SKIP() << "no .epub file is installed on this system";
    // Each book is told apart from another installed book with other bytes, else from one made
    // here.
    const std::string made = workDir() + "/made.epub";
    writeZip(made, sampleBook("6f1d0c1e-8a53-4a8e-9a3e-3f0f3b6c2a11"));
    // Books are compared by their bytes, not their paths, since a system may ship the same book
    // twice. With two installed books that are copies of each other, both get the made one; with a
    // third, different book, both get that one.
    const auto otherThan = [&](const std::string& book) {
        for (const auto& other : books)
            if (testsupport::readFile(other) != testsupport::readFile(book)) return other;
        return made;
    };
    std::string report;
    for (const auto& book : books) {
        SCOPED_TRACE(book);
        Strings paths;
        // Emptied for each book, so that files of the previous one cannot meet the names of this
        // one.
        fs::remove_all(workDir() + "/out");
        fs::create_directory(workDir() + "/out");
        EXPECT_EQ("FromEPub:OK", fromEPub(book, paths));
        for (const auto& path : paths) {
            // The slash at the end of the prefix matters: without it a path in a neighbour such as
            // "out2" would pass. The list may be empty, as a book without images is a success too.
            EXPECT_EQ(0u, path.rfind(workDir() + "/out/", 0)) << path;
            EXPECT_TRUE(fs::is_regular_file(path)) << path;
        }
        const std::string copy = workDir() + "/copy.epub";
        // Each round uses the same name for the copy, so from the second book on copy_file would
        // throw without the overwrite option.
        fs::copy_file(book, copy, fs::copy_options::overwrite_existing);
        EXPECT_EQ("true", compareEPubs(book, copy, report));
        EXPECT_EQ("CompareEPubs:OK", report);
        EXPECT_EQ("false", compareEPubs(book, otherThan(book), report));
        EXPECT_EQ("CompareEPubs:OK", report);
    }
}

}  // namespace
