/*
 * Sends pictures through the import factory into a fresh book and checks the page, the stored
 * image and the title that come out. The import tests prepare their sources in the work folder,
 * call importFile, and read the book back through page, contents and contentFile. The order of
 * imports within a test matters, because title numbers and file name suffixes depend on what the
 * book already holds. Failure tests also look at what stays in the book or on disk afterwards. One
 * test calls fillImagePage directly, with no picture at all.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ImportTestHelpers.h"
#include "support/Throws.h"
#include "book/epubBook.h"
#include "core/epubExceptions.h"
#include "book/epubHtmlResource.h"
#include "import/epubImageResourceImport.h"
#include "support/TestSupport.h"
#include "support/SavedResources.h"

namespace {

using namespace importtest;
using testsupport::readFile;

class ImageImportTest : public testsupport::PrivateTempTest {
protected:
    // GoogleTest builds a new fixture object for each test, so numbering starts again at 1 in each
    // of them. Reset it only when a test is done with the book.
    std::shared_ptr<epub::epubBook> book = std::make_shared<epub::epubBook>();

    // Copies a fixture into the work folder under another name.
    std::string photo(const std::string& name, const std::string& source = "small.jpg") {
        // The name decides how the copy is treated, not its bytes: photo("scan.bmp") holds the
        // JPEG data of small.jpg under a .bmp name.
        const std::string path = workDir() + "/" + name;
        testsupport::writeFile(path, readFile(fixture(source)));
        return path;
    }

    // The title, and the src and alt of the body's last child, of a page: the picture's text
    // is the title it was given.
    void expectImagePage(const std::string& fileName, const std::string& title,
                         const std::string& src, const std::string& alt) {
        // A failed ASSERT returns from this helper only; the calling test goes on with its next
        // line.
        auto p = page(*book, fileName);
        ASSERT_TRUE(p) << fileName;
        ASSERT_TRUE(p->document()) << fileName;
        EXPECT_EQ(titleOf(*p->document()), title);
        auto bodies = elements(*p->document(), u"body");
        ASSERT_EQ(bodies.size(), 1u);
        // The img must be the very last node of the body. White space after it would be a text
        // node and would come back here instead.
        auto* last = static_cast<xercesc::DOMElement*>(bodies[0]->getLastChild());
        ASSERT_TRUE(last);
        EXPECT_EQ(epub::utf8FromXml(last->getLocalName()), "img");
        EXPECT_EQ(epub::utf8FromXml(last->getNamespaceURI()), "http://www.w3.org/1999/xhtml");
        EXPECT_EQ(attribute(last, u"src"), src);
        // getAttribute gives an empty string both for a missing and for an empty attribute, so
        // presence is checked separately. This matters for pictures imported with an empty title,
        // whose alt must exist and be "".
        EXPECT_TRUE(last->hasAttribute(u"alt"));
        EXPECT_EQ(attribute(last, u"alt"), alt);
    }
};

TEST_F(ImageImportTest, PagesAreNumberedAndImagesNamedByTheBook) {
    // Pages are counted across the whole book, but image names are counted for each extension. The
    // third picture is a .jpeg, so it starts afresh as secimage.jpeg, and PHOTO.JPG then becomes
    // secimage00003.jpg, with its extension in lower case. An empty title gives the bare number
    // "2", with no space before it.
    importFile(book, photo("holiday.jpg"), "Photo");
    importFile(book, photo("second.jpg", "tiny.jpg"), "");
    importFile(book, photo("third.jpeg"), "Caf\xC3\xA9 \xE2\x80\x94 \xE6\xB5\xB7");
    importFile(book, photo("PHOTO.JPG", "tiny.jpg"), "Last");

    expectImagePage("Part.xhtml", "Photo 1", "../Images/secimage.jpg", "Photo");
    expectImagePage("Part00002.xhtml", "2", "../Images/secimage00002.jpg", "");
    expectImagePage("Part00003.xhtml", "Caf\xC3\xA9 \xE2\x80\x94 \xE6\xB5\xB7 3",
                    "../Images/secimage.jpeg", "Caf\xC3\xA9 \xE2\x80\x94 \xE6\xB5\xB7");
    expectImagePage("Part00004.xhtml", "Last 4", "../Images/secimage00003.jpg", "Last");
    // The list is in sorted order: "." comes before "0", so secimage.jpg precedes
    // secimage00002.jpg, and ".jpeg" comes before ".jpg".
    EXPECT_EQ(contents(*book),
              (std::vector<std::string>{"Images/secimage.jpeg", "Images/secimage.jpg",
                                        "Images/secimage00002.jpg", "Images/secimage00003.jpg",
                                        "Text/Part.xhtml", "Text/Part00002.xhtml",
                                        "Text/Part00003.xhtml", "Text/Part00004.xhtml"}));
    EXPECT_EQ(readFile(contentFile(*book, "Images/secimage.jpg")), readFile(fixture("small.jpg")));
    EXPECT_EQ(readFile(contentFile(*book, "Images/secimage00002.jpg")),
              readFile(fixture("tiny.jpg")));
    // The document is written only on export; until then the file is the placeholder.
    EXPECT_EQ(readFile(contentFile(*book, "Text/Part.xhtml")), "PLACEHOLDER");
}

TEST_F(ImageImportTest, AfterAnHtmlPageTheImagePageIsNumberedTwo) {
    const std::string html = workDir() + "/page.html";
    testsupport::writeFile(html, "<html><head><title>Intro</title></head><body><p>Hi</p></body></html>");
    // This page takes number 1 and the name Part.xhtml, so the title number counts all pages of
    // the book and not just those made for pictures. The image name is unaffected and still starts
    // at secimage.jpg.
    importFile(book, html, "ignored");
    importFile(book, photo("p.jpg"), "Photo");
    expectImagePage("Part00002.xhtml", "Photo 2", "../Images/secimage.jpg", "Photo");
}

TEST_F(ImageImportTest, EveryImageTypeOfTheBookGetsAPage) {
    // The length of 43 is needed because the data holds zero bytes; without it the string would
    // end after "GIF89a" and one more byte.
    const std::string gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff!\xf9\x04\x01\x00\x00\x00\x00,"
                          "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;", 43);
    testsupport::writeFile(workDir() + "/dot.gif", gif);
    // The upper-case extension is deliberate input: the picture must be recognised and stored as
    // secimage.svg.
    testsupport::writeFile(workDir() + "/shape.SVG", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"/>");
    importFile(book, photo("picture.png", "small.png"), "PNG");
    importFile(book, workDir() + "/dot.gif", "GIF");
    importFile(book, workDir() + "/shape.SVG", "SVG");
    expectImagePage("Part.xhtml", "PNG 1", "../Images/secimage.png", "PNG");
    expectImagePage("Part00002.xhtml", "GIF 2", "../Images/secimage.gif", "GIF");
    expectImagePage("Part00003.xhtml", "SVG 3", "../Images/secimage.svg", "SVG");
    EXPECT_EQ(readFile(contentFile(*book, "Images/secimage.png")), readFile(fixture("small.png")));
    EXPECT_EQ(readFile(contentFile(*book, "Images/secimage.gif")), gif);
}

// A picture that cannot be imported adds nothing: no page, no image, and the next page takes
// the name the failed one would have had.
TEST_F(ImageImportTest, AFailedImportAddsNothing) {
    importFile(book, photo("first.jpg"), "First");
    // Taken after one good import, so the comparison notices a lost entry as well as an added one.
    const std::vector<std::string> before = contents(*book);
    // Writing a file inside it makes folder.jpg a directory. The path exists, so it gets past the
    // missing-file check and fails at the copy instead.
    testsupport::writeFile(workDir() + "/folder.jpg/inside.jpg", readFile(fixture("small.jpg")));
    const std::string carried = ": an image type an EPUB 2 book cannot carry without a fallback";
    struct Case {
        std::string path;
        std::string failure;
    };
    const Case cases[] = {
        {workDir() + "/missing.jpg", "epubCantFindFile: " + workDir() + "/missing.jpg"},
        {workDir() + "/folder.jpg", "epubRuntimeException: Can't copy file"},
        {photo("scan.bmp"), "epubCantReadFile: " + workDir() + "/scan.bmp" + carried},
        {photo("scan.TIF"), "epubCantReadFile: " + workDir() + "/scan.TIF" + carried},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string failure = "no error";
        // The prefix records which handler ran, so the comparison checks the exception type
        // together with its message. The first matching handler wins, so a wider type must stay
        // below narrower ones. If nothing is thrown, "no error" remains and matches no case.
        try {
            importFile(book, c.path, "Photo");
        } catch (const epub::epubCantFindFile& e) {
            failure = "epubCantFindFile: " + platform::toUtf8(e.message());
        } catch (const epub::epubCantReadFile& e) {
            failure = "epubCantReadFile: " + platform::toUtf8(e.message());
        } catch (const epub::epubRuntimeException& e) {
            failure = "epubRuntimeException: " + platform::toUtf8(e.message());
        }
        EXPECT_EQ(failure, c.failure);
        EXPECT_EQ(contents(*book), before);
    }
    importFile(book, photo("second.jpg", "tiny.jpg"), "Second");
    expectImagePage("Part00002.xhtml", "Second 2", "../Images/secimage00002.jpg", "Second");
}

// Characters that XML cannot hold are left out of the label; with them the page could not be
// saved and would be exported as its placeholder.
TEST_F(ImageImportTest, TitlesKeepOnlyWhatXmlCanHold) {
    struct Case {
        std::string title;
        std::string label;
    };
    // The literals are split because "b" and "c" are hex digits and would be read as part of the
    // escape before them. The second title holds U+FFFE and U+FFFF, which XML excludes, while a
    // tab is allowed and stays. A title of nothing but removed characters still gets the
    // separating space, " 4", unlike an empty one.
    const Case cases[] = {
        {"a\x01" "b\x1F" "c", "abc 1"},
        {"x\xEF\xBF\xBEy\xEF\xBF\xBFz", "xyz 2"},
        {"tab\tend", "tab\tend 3"},
        {"\x02", " 4"},
    };
    for (const Case& c : cases) importFile(book, photo("p.jpg"), c.title);
    const char* files[] = {"Part.xhtml", "Part00002.xhtml", "Part00003.xhtml", "Part00004.xhtml"};
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].title);
        auto p = page(*book, files[i]);
        ASSERT_TRUE(p && p->document());
        EXPECT_EQ(titleOf(*p->document()), cases[i].label);
    }
    // Importing leaves the placeholder in the files, so the pages have to be saved before the next
    // check means anything.
    testsupport::saveResources(*book);
    for (const char* file : files) EXPECT_NE(readFile(contentFile(*book, std::string("Text/") + file)), "PLACEHOLDER");
}

// A page with nothing to fill is refused, not left without its picture.
TEST_F(ImageImportTest, FillingAPageWithoutBodyOrTitleRaises) {
    auto p = book->addPage();
    EXPECT_TRUE(testsupport::throwsWith<epub::epubMarkupError>(
        [&p] { epubImport::epubImageResourceImport::fillImagePage(*p, u"../Images/x.jpg", u"T", 1); },
        "the page has no body or no title"));
    // Now the body exists, and removing the whole head makes sure there is no title, whatever the
    // parser put there. removeChild hands the detached node to the caller, and release gives it
    // back to the document.
    p->setDocument(epub::parseXhtml("<html><head></head><body></body></html>"));
    p->document()->getDocumentElement()->removeChild(p->document()->getElementsByTagName(u"head")->item(0))->release();
    EXPECT_THROW(epubImport::epubImageResourceImport::fillImagePage(*p, u"../Images/x.jpg", u"T", 1),
                 epub::epubMarkupError);
}

TEST_F(ImageImportTest, TheBookLeavesNothingBehind) {
    importFile(book, photo("a.jpg"), "A");
    EXPECT_THROW(importFile(book, workDir() + "/none.jpg", "B"), epub::epubCantFindFile);
    EXPECT_THROW(importFile(book, photo("b.bmp"), "C"), epub::epubCantReadFile);
    // This drops the test's own reference. The book is destroyed here only if none of the three
    // imports, good or failed, kept hold of it, and its temporary files must go with it.
    book.reset();
    EXPECT_TRUE(tempEntries().empty());
}

}  // namespace
