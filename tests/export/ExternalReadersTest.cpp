/*
 * Exports the sample book once for each EPUB version and lets epubcheck, pandoc and ebooklib judge
 * the resulting file. SetUp builds the book, notes its resource identifiers and writes the file;
 * the tests then only run shell commands on target_ and search their output. TearDown uses the
 * noted identifiers to check that the export left nothing behind. A reader that isn't installed
 * makes the test fail rather than skip.
 */
#include <cstdio>
#include <regex>
#include <sstream>
#include <sys/wait.h>

#include "ExportFixture.h"
#include "export/epubExporter.h"
#include "platform/Strings.h"
#include "support/FixturePaths.h"

namespace {

using exporttest::CommandResult;
using exporttest::haveCommand;

CommandResult run(const std::string& command) { return exporttest::runCommand(command); }

// Other programs that read EPUB files must accept the book, EPUB 2 or EPUB 3, and find its
// title, its pages, its cover and its table of contents.
class ExternalReadersTest : public exporttest::ExportTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        ExportTest::SetUp();
        auto book = exporttest::makeSampleBook(platform::fromUtf8(GetParam()));
        // The picture the book holds already: the cover is stored once.
        book->addMetadata(u"Cover", platform::fromUtf8(testsupport::fixture("small.jpg")));
        // The book is local to SetUp, so what TearDown needs to know of it is taken out here.
        identifiers_ = exporttest::resourceIdentifiers(*book);
        target_ = workDir() + "/book.epub";
        // The exporter is a temporary and is destroyed at the end of this statement, before the
        // test body and the check for leftovers run.
        epub::epubExporter(platform::fromUtf8(target_), book).exportBook();
    }
    void TearDown() override {
        // Checked before the base class takes the fixture down, while the test's folders are still
        // in use.
        expectNothingLeft(identifiers_);
        ExportTest::TearDown();
    }
    std::string target_;
    std::vector<std::string> identifiers_;
};

TEST_P(ExternalReadersTest, EpubcheckFindsNothing) {
    const std::string jar = "/usr/share/java/epubcheck.jar";
    if (!haveCommand("test -f " + jar + " && command -v java")) {
        ADD_FAILURE() << "epubcheck is not installed";
        return;
    }
    const auto result = run("java -jar " + jar + " '" + target_ + "'");
    // All four counts must be zero, so a mere warning fails the test as well; the exit status
    // alone would not show that.
    EXPECT_NE(result.output.find("Messages: 0 fatals / 0 errors / 0 warnings / 0 infos"), std::string::npos)
        << result.output;
    EXPECT_EQ(result.status, 0) << result.output;
}

TEST_P(ExternalReadersTest, PandocAndEbooklibReadTheBook) {
    // Neither a missing pandoc nor a failed check in this part returns, so the ebooklib part below
    // runs in any case.
    if (haveCommand("command -v pandoc")) {
        const auto text = run("pandoc -f epub -t plain '" + target_ + "'");
        EXPECT_EQ(text.status, 0) << text.output;
        for (const char* expected : {"Chapter One", "It begins.", "A Section", "Chapter Two"})
            EXPECT_NE(text.output.find(expected), std::string::npos) << expected << "\n" << text.output;
        // Without -s pandoc writes only the body; the standalone form adds the metadata block that
        // holds the title. The pattern takes the title on the same line ("title: Test Book") or as
        // a block after "|", since \s also matches the line break.
        const auto meta = run("pandoc -f epub -t markdown -s '" + target_ + "'");
        EXPECT_TRUE(std::regex_search(meta.output, std::regex(R"(title:\s*\|?\s*Test Book)")))
            << meta.output;
    } else {
        ADD_FAILURE() << "pandoc is not installed";
    }

    // Debian's interpreter, where the packaged library is, whatever else comes first on PATH.
    const std::string python = "/usr/bin/python3";
    if (!haveCommand(python + " -c 'import ebooklib'")) {
        ADD_FAILURE() << "python3-ebooklib is not installed";
        return;
    }
    // In ebooklib's table of contents an entry with children is a tuple of section and list, so
    // walk prints the section and then descends: "Chapter One" comes out before its child "A
    // Section". Images are asked for under two kinds because ebooklib may class a cover image as
    // ITEM_COVER, and it would be missed under ITEM_IMAGE alone.
    const std::string script =
        "import sys, ebooklib\n"
        "from ebooklib import epub\n"
        "book = epub.read_epub(sys.argv[1], options={'ignore_ncx': False})\n"
        "print('title=' + book.get_metadata('DC', 'title')[0][0].strip())\n"
        "def walk(items):\n"
        "    for item in items:\n"
        "        if isinstance(item, tuple):\n"
        "            print('toc=' + item[0].title.strip())\n"
        "            walk(item[1])\n"
        "        else:\n"
        "            print('toc=' + item.title.strip())\n"
        "walk(book.toc)\n"
        "for item in book.get_items_of_type(ebooklib.ITEM_DOCUMENT):\n"
        "    print('page=' + item.get_name())\n"
        "for kind in (ebooklib.ITEM_IMAGE, ebooklib.ITEM_COVER):\n"
        "    for item in book.get_items_of_type(kind):\n"
        "        print('image=' + item.get_name())\n";
    const std::string scriptPath = workDir() + "/read.py";
    testsupport::writeFile(scriptPath, script);
    const auto read = run(python + " '" + scriptPath + "' '" + target_ + "'");
    EXPECT_EQ(read.status, 0) << read.output;
    // The line end in each string pins the end of the value, so "toc=Chapter One" followed by more
    // text would not pass.
    for (const char* expected :
         {"title=Test Book\n", "toc=Chapter One\n", "toc=A Section\n", "toc=Chapter Two\n",
          "page=Text/Cover.xhtml\n", "page=Text/Part.xhtml\n", "page=Text/Part00002.xhtml\n",
          "image=Images/secimage.jpg\n"})
        EXPECT_NE(read.output.find(expected), std::string::npos) << expected << "\n" << read.output;
    // The cover page is among the pages but must have no entry in the table of contents.
    EXPECT_EQ(read.output.find("toc=Cover"), std::string::npos) << read.output;
}

// The generator gives the runs readable names, ending in Epub2 and Epub3.
INSTANTIATE_TEST_SUITE_P(Versions, ExternalReadersTest, ::testing::Values("2", "3"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string("Epub") + info.param; });

}  // namespace
