/*
 * Imports JPEG files into a book and checks the page made for each one: its title, its image and
 * the names the book gives to both. photo() puts a fixture picture into the work folder under a
 * chosen name, importFile() brings it in, and expectImagePage() reads the result back from the
 * page's DOM. The imports of a test share one book unless the test replaces it, so page numbers
 * and image names depend on the order of the imports.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ImportTestHelpers.h"
#include "book/epubBook.h"
#include "core/epubExceptions.h"
#include "book/epubHtmlResource.h"
#include "import/epubJpegResourceImport.h"
#include "support/TestSupport.h"

namespace {

using namespace importtest;
using testsupport::readFile;

class JpegImportTest : public testsupport::PrivateTempTest {
protected:
    // Google Test builds a new fixture for each test, so numbering starts again at 1 in every one.
    std::shared_ptr<epub::epubBook> book = std::make_shared<epub::epubBook>();

    // Copies a fixture into the work folder under another name.
    std::string photo(const std::string& name, const std::string& source = "small.jpg") {
        const std::string path = workDir() + "/" + name;
        testsupport::writeFile(path, readFile(fixture(source)));
        return path;
    }

    // The title, and the src and alt of the body's last child, of a page.
    void expectImagePage(const std::string& fileName, const std::string& title,
                         const std::string& src) {
        auto p = page(*book, fileName);
        // A failed ASSERT leaves only this helper, not the calling test, so the file name in the
        // message tells which of several pages was wrong.
        ASSERT_TRUE(p) << fileName;
        ASSERT_TRUE(p->document()) << fileName;
        EXPECT_EQ(titleOf(*p->document()), title);
        auto bodies = elements(*p->document(), u"body");
        ASSERT_EQ(bodies.size(), 1u);
        auto* last = static_cast<xercesc::DOMElement*>(bodies[0]->getLastChild());
        ASSERT_TRUE(last);
        EXPECT_EQ(epub::utf8FromXml(last->getLocalName()), "img");
        EXPECT_EQ(epub::utf8FromXml(last->getNamespaceURI()), "http://www.w3.org/1999/xhtml");
        EXPECT_EQ(attribute(last, u"src"), src);
        // The DOM gives an empty string for a missing attribute too, so the comparison below
        // cannot tell an empty alt from none.
        EXPECT_TRUE(last->hasAttribute(u"alt"));
        EXPECT_EQ(attribute(last, u"alt"), "");
    }
};

TEST_F(JpegImportTest, PagesAreNumberedAndImagesNamedByTheBook) {
    importFile(book, photo("holiday.jpg"), "Photo");
    importFile(book, photo("second.jpg", "tiny.jpg"), "");
    importFile(book, photo("third.jpeg"), "Caf\xC3\xA9 \xE2\x80\x94 \xE6\xB5\xB7");
    importFile(book, photo("PHOTO.JPG", "tiny.jpg"), "Last");

    expectImagePage("Part.xhtml", "Photo 1", "../Images/secimage.jpg");
    expectImagePage("Part00002.xhtml", "2", "../Images/secimage00002.jpg");
    expectImagePage("Part00003.xhtml", "Caf\xC3\xA9 \xE2\x80\x94 \xE6\xB5\xB7 3",
                    "../Images/secimage.jpeg");
    expectImagePage("Part00004.xhtml", "Last 4", "../Images/secimage00003.jpg");
    EXPECT_EQ(contents(*book),
              (std::vector<std::string>{"Images/secimage.jpeg", "Images/secimage.jpg",
                                        "Images/secimage00002.jpg", "Images/secimage00003.jpg",
                                        "Text/Part.xhtml", "Text/Part00002.xhtml",
                                        "Text/Part00003.xhtml", "Text/Part00004.xhtml"}));
    // Comparing bytes with two different sources shows that each name belongs to the right
    // picture, not just that some picture was copied.
    EXPECT_EQ(readFile(contentFile(*book, "Images/secimage.jpg")), readFile(fixture("small.jpg")));
    EXPECT_EQ(readFile(contentFile(*book, "Images/secimage00002.jpg")),
              readFile(fixture("tiny.jpg")));
    // The document is written only on export; until then the file is the placeholder.
    EXPECT_EQ(readFile(contentFile(*book, "Text/Part.xhtml")), "PLACEHOLDER");
}

// The number counts the pages of the book, not its pictures: the HTML page takes Part.xhtml, so
// the first picture gets "Photo 2" yet is still named secimage.jpg.
TEST_F(JpegImportTest, AfterAnHtmlPageTheImagePageIsNumberedTwo) {
    const std::string html = workDir() + "/page.html";
    testsupport::writeFile(html, "<html><head><title>Intro</title></head><body><p>Hi</p></body></html>");
    importFile(book, html, "ignored");
    importFile(book, photo("p.jpg"), "Photo");
    expectImagePage("Part00002.xhtml", "Photo 2", "../Images/secimage.jpg");
}

TEST_F(JpegImportTest, AFailedCopyLeavesAnEmptyTemplatePage) {
    // Writing a file inside it makes folder.jpg a directory, a path that exists but cannot be
    // copied as a file.
    testsupport::writeFile(workDir() + "/folder.jpg/inside.jpg", readFile(fixture("small.jpg")));
    struct Case {
        std::string path;
        std::string failure;
    };
    const Case cases[] = {
        {workDir() + "/missing.jpg", "epubCantFindFile: " + workDir() + "/missing.jpg"},
        {workDir() + "/folder.jpg", "epubRuntimeException: Can't copy file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // With a new book for each case the page left behind is Part.xhtml again.
        book = std::make_shared<epub::epubBook>();
        // An import that throws nothing leaves this text, which matches no case. The prefixes set
        // below make the right message under the wrong exception type fail as well.
        std::string failure = "no error";
        try {
            importFile(book, c.path, "Photo");
        } catch (const epub::epubCantFindFile& e) {
            failure = "epubCantFindFile: " + platform::toUtf8(e.message());
        } catch (const epub::epubRuntimeException& e) {
            failure = "epubRuntimeException: " + platform::toUtf8(e.message());
        }
        EXPECT_EQ(failure, c.failure);
        auto p = page(*book, "Part.xhtml");
        ASSERT_TRUE(p);
        ASSERT_TRUE(p->document());
        EXPECT_EQ(titleOf(*p->document()), "image");
        auto bodies = elements(*p->document(), u"body");
        ASSERT_EQ(bodies.size(), 1u);
        EXPECT_TRUE(elements(*p->document(), u"img").empty());
        EXPECT_EQ(text(bodies[0]).find_first_not_of(" \r\n\t"), std::string::npos);
        // The page is in the book before the copy is tried, so it stays after the failure, while
        // no image entry does.
        EXPECT_EQ(contents(*book), std::vector<std::string>{"Text/Part.xhtml"});
    }
}

// Characters that XML cannot hold are left out of the label; with them the page could not be
// saved and would be exported as its placeholder.
TEST_F(JpegImportTest, TitlesKeepOnlyWhatXmlCanHold) {
    struct Case {
        std::string title;
        std::string label;
    };
    // The literals are split because a hex escape takes every hex digit that follows: "\x01b"
    // would be one character. The second title holds U+FFFE and U+FFFF in UTF-8. A tab is allowed
    // in XML and stays; a title of control characters only still leaves the space before its
    // number.
    const Case cases[] = {
        {"a\x01" "b\x1F" "c", "abc 1"},
        {"x\xEF\xBF\xBEy\xEF\xBF\xBFz", "xyz 2"},
        {"tab\tend", "tab\tend 3"},
        {"\x02", " 4"},
    };
    for (const Case& c : cases) importFile(book, photo("p.jpg"), c.title);
    // Saving writes the documents to their files; without it the placeholder check below would
    // fail for every page.
    book->saveResources();
    const char* files[] = {"Part.xhtml", "Part00002.xhtml", "Part00003.xhtml", "Part00004.xhtml"};
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].title);
        auto p = page(*book, files[i]);
        ASSERT_TRUE(p && p->document());
        EXPECT_EQ(titleOf(*p->document()), cases[i].label);
        EXPECT_NE(readFile(contentFile(*book, std::string("Text/") + files[i])), "PLACEHOLDER");
    }
}

TEST_F(JpegImportTest, FillingAPageWithoutDocumentDoesNothing) {
    auto p = book->addPage();
    // A page fresh from addPage() has no document, and filling it must neither crash nor create
    // one.
    epubImport::epubJpegResourceImport::fillImagePage(*p, u"../Images/x.jpg", u"T", 1);
    EXPECT_EQ(p->document(), nullptr);
}

TEST_F(JpegImportTest, TheBookLeavesNothingBehind) {
    importFile(book, photo("a.jpg"), "A");
    EXPECT_THROW(importFile(book, workDir() + "/none.jpg", "B"), epub::epubCantFindFile);
    // Drops the fixture's reference; the temporary files can go only if neither the finished nor
    // the failed import still holds the book.
    book.reset();
    EXPECT_TRUE(tempEntries().empty());
}

}  // namespace
