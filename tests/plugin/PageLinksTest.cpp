// Links between imported pages, made to lead to the book's pages when the book is exported.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ImportedPages.h"
#include "book/epubBook.h"
#include "book/epubHtmlResource.h"
#include "core/epubExceptions.h"
#include "platform/Strings.h"
#include "support/TestSupport.h"
#include "support/SavedResources.h"
#include "support/ZipEntries.h"

namespace {

using plugintest::attributeValues;
using plugintest::exportBook;
using plugintest::importFile;
using testsupport::readFile;
using testsupport::writeFile;

class PageLinksTest : public testsupport::PrivateTempTest {
protected:
    std::shared_ptr<epub::epubBook> book = std::make_shared<epub::epubBook>();

    // Writes a page (relative to the work folder) and imports it.
    void importPage(const std::string& name, const std::string& text) {
        writeFile(workDir() + "/set/" + name, text);
        importFile(book, workDir() + "/set/" + name);
    }
    // The saved text of a page in the book's working folder.
    std::string savedPage(const std::string& fileName) {
        return readFile(platform::toUtf8(book->folder().contentPath()) + "/Text/" + fileName);
    }
};

// The entry of an exported book.
std::string entry(const std::string& book, const std::string& name) {
    for (const auto& e : testsupport::readArchive(book))
        if (e.name == name) return e.data;
    return {};
}

// A page of 100 000 links, to itself, to another page, to nothing and to the net: the export
// rewrites them all and leaves nothing behind.
TEST_F(PageLinksTest, HundredThousandLinksAreRewritten) {
    constexpr int kLinks = 100000;
    std::string body;
    const char* kinds[] = {"<a href=\"two.html#t\">a</a>", "<a href=\"big.html#nowhere\">b</a>",
                           "<a href=\"gone.html\">c</a>", "<a href=\"http://example.org/\">d</a>"};
    for (int i = 0; i < kLinks; ++i) body += kinds[i % 4];
    importPage("big.html", "<html><head><title>Big</title></head><body><p>" + body + "</p></body></html>");
    importPage("two.html", "<html><head><title>Two</title></head><body><h1 id=\"t\">T</h1></body></html>");
    const std::string target = workDir() + "/big.epub";
    exportBook(book, target);
    std::map<std::string, int> hrefs;
    for (const std::string& href : attributeValues(entry(target, "OEBPS/Text/Part.xhtml"), "a", "href")) ++hrefs[href];
    EXPECT_EQ(hrefs, (std::map<std::string, int>{{"Part00002.xhtml#t", kLinks / 4}, {"Part.xhtml", kLinks / 4},
                                                 {"-", kLinks / 4}, {"http://example.org/", kLinks / 4}}));
    book.reset();
    EXPECT_TRUE(tempEntries().empty());
    ASSERT_TRUE(testsupport::exists(target));
}

// A close that fails leaves the book open; the next close finds the links as the first made
// them and does not take them for links to source files.
TEST_F(PageLinksTest, ASecondCloseKeepsTheLinks) {
    importPage("one.html", "<html><head><title>1</title></head><body><h1 id=\"a\">A</h1>"
                           "<p><a href=\"two.html#b\">two</a> <a href=\"one.html#a\">one</a></p></body></html>");
    importPage("two.html", "<html><head><title>2</title></head><body><h1 id=\"b\">B</h1></body></html>");
    const std::vector<std::string> made = {"Part00002.xhtml#b", "Part.xhtml#a"};
    const std::string unwritable = workDir() + "/no folder/book.epub";
    EXPECT_THROW(exportBook(book, unwritable), epub::epubRuntimeException);
    testsupport::saveResources(*book);
    EXPECT_EQ(attributeValues(savedPage("Part.xhtml"), "a", "href"), made);
    const std::string target = workDir() + "/book.epub";
    exportBook(book, target);
    EXPECT_EQ(attributeValues(entry(target, "OEBPS/Text/Part.xhtml"), "a", "href"), made);
}

// Ids that are no XML names, or that an element before them had, are renamed when their page is
// read; links from every page of the book, not only from the page itself, follow them.
TEST_F(PageLinksTest, LinksFollowRenamedIdsFromEveryPage) {
    const std::string targets = "<p id=\"8\">a</p><p id=\".cal\">b</p><p id=\"add(E)\">c</p>"
                                "<p id=\"f(x,y)\">d</p><p id=\"f_x_y_\">e</p><p id=\"x\">f</p><p id=\"x\">g</p>";
    const struct {
        const char* href;      // in a link of one.html
        const char* one;       // what it becomes in the first page
        const char* two;       // the same link, written as a link of two.html
    } cases[] = {
        {"#8", "#id_8", "Part.xhtml#id_8"},
        {"#.cal", "#id_.cal", "Part.xhtml#id_.cal"},
        {"#add(E)", "#add_E_", "Part.xhtml#add_E_"},
        {"#add%28E%29", "#add_E_", "Part.xhtml#add_E_"},
        {"#f(x,y)", "#f_x_y__2", "Part.xhtml#f_x_y__2"},  // the page has an f_x_y_ of its own
        {"#f_x_y_", "#f_x_y_", "Part.xhtml#f_x_y_"},
        {"#x", "#x", "Part.xhtml#x"},  // the first x, as readers resolve it
        {"#nowhere", "-", "Part.xhtml"},
    };
    std::string one, two;
    for (const auto& c : cases) {
        one += std::string("<a href=\"") + c.href + "\">l</a>";
        two += std::string("<a href=\"one.html") + c.href + "\">l</a>";
    }
    importPage("one.html", "<html><head><title>1</title></head><body>" + targets + "<p>" + one + "</p></body></html>");
    importPage("two.html", "<html><head><title>2</title></head><body><p>" + two + "</p></body></html>");
    const std::string target = workDir() + "/book.epub";
    exportBook(book, target);
    std::vector<std::string> expectedOne, expectedTwo;
    for (const auto& c : cases) {
        expectedOne.push_back(c.one);
        expectedTwo.push_back(c.two);
    }
    EXPECT_EQ(attributeValues(entry(target, "OEBPS/Text/Part.xhtml"), "a", "href"), expectedOne);
    EXPECT_EQ(attributeValues(entry(target, "OEBPS/Text/Part00002.xhtml"), "a", "href"), expectedTwo);
    EXPECT_EQ(attributeValues(entry(target, "OEBPS/Text/Part.xhtml"), "p", "id"),
              (std::vector<std::string>{"id_8", "id_.cal", "add_E_", "f_x_y__2", "f_x_y_", "x", "x_2", "-"}));
}

}  // namespace
