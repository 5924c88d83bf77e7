/*
 * Checks the page import end to end: tests write small HTML, XHTML and text files into a temporary
 * work folder, import them into a book, and compare the outcome with exact values. The outcome is
 * the page's document, the list of files in the book, the copied bytes, the reported problems, the
 * exception text or the saved file. Many tests are a table of cases run by one loop, which gives
 * each case a book of its own, so that names start again at Part.xhtml and secimage. Tests that
 * need the problem lines call the importer from the factory themselves; the others use the
 * importFile helper. Where the saved page matters, the book is saved first and the file is read
 * back from disk.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <boost/filesystem/operations.hpp>
#include <xercesc/dom/DOMNamedNodeMap.hpp>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ImportTestHelpers.h"
#include "book/epubBook.h"
#include "core/epubExceptions.h"
#include "book/epubHtmlResource.h"
#include "import/epubHtmlResourceImport.h"
#include "import/epubResourceImportFactory.h"
#include "markup/html/MarkupLimits.h"
#include "support/TestSupport.h"
#include "support/SavedResources.h"
#include "support/Throws.h"

namespace {

using namespace importtest;
using testsupport::readFile;
using testsupport::writeFile;

// The body is pasted in unescaped, so a case writes its own markup and escapes. The fixed title
// "Page" is what the encoding cases built on this helper expect to read back.
std::string pageWithBody(const std::string& body) {
    return "<html><head><title>Page</title></head><body>" + body + "</body></html>";
}

// The extra head markup follows the title, so a style or script under test can never swallow the
// title element before it.
std::string headAndBody(const std::string& head, const std::string& body) {
    return "<html><head><title>Page</title>" + head + "</head><body>" + body + "</body></html>";
}

// GoogleTest builds a new object of this class for each test, so tests share no book and need not
// run in a set order. The helpers write below workDir() and look at the book through the member
// below.
class HtmlImportTest : public testsupport::PrivateTempTest {
protected:
    // The table tests replace this pointer for each case. Since imageReferences() reads this
    // member, a test that imports into a local book cannot use that helper.
    std::shared_ptr<epub::epubBook> book = std::make_shared<epub::epubBook>();

    // Writes files (relative to the work folder) and returns the full path of the first.
    std::string write(const std::map<std::string, std::string>& files) {
        // The keys may name subfolders, as "100%41/a.jpg" does, so this depends on writeFile
        // making the folders that do not exist yet.
        for (const auto& f : files) writeFile(workDir() + "/" + f.first, f.second);
        // The first is the first in the map's sorted key order, not in the order the caller wrote
        // the entries: {"b.css", "a.css"} would give the path of a.css. The map must not be empty,
        // because begin() is dereferenced. Callers that write several files ignore the result.
        return workDir() + "/" + files.begin()->first;
    }
    // With a single entry the path returned by write() is surely that of the file just written. A
    // name used again gets the new bytes, which lets the title cases all use "t.html".
    std::string html(const std::string& relative, const std::string& bytes) {
        return write({{relative, bytes}});
    }
    // One page together with pieces of text its saved file must and must not contain. The pieces
    // are searched for in the raw bytes, so they have to be written as the file holds them:
    // escaped, in UTF-8 and with CR LF line ends.
    struct SavedPageCase {
        const char* name;
        std::string file;  // the page's file name, which says how browsers read it
        std::string page;
        std::vector<std::string> present;
        // Guards against content that is both converted and left behind, such as an input whose
        // value became text while the element itself stayed.
        std::vector<std::string> absent;
    };
    // Imports, saves and reads back one page for each case. A piece that is not as expected is
    // reported with the whole file, and the remaining pieces and cases still run, since the checks
    // are EXPECT and not ASSERT.
    void expectSavedPages(const std::vector<SavedPageCase>& cases) {
        for (const SavedPageCase& c : cases) {
            SCOPED_TRACE(c.name);
            // A new book for each case means that it holds just one page, which is why front()
            // below is sure to be the page of this case.
            const auto pageBook = std::make_shared<epub::epubBook>();
            importFile(pageBook, html(c.file, c.page));
            // The check below reads the file on disk, so the document in memory has to be written
            // out before it.
            testsupport::saveResources(*pageBook);
            const std::string file = readFile(platform::toUtf8(pageBook->folder().pages(true)->front()->fullPath()));
            for (const std::string& expected : c.present) EXPECT_NE(file.find(expected), std::string::npos) << expected << "\n" << file;
            for (const std::string& unexpected : c.absent) EXPECT_EQ(file.find(unexpected), std::string::npos) << unexpected << "\n" << file;
        }
    }
    // Collects the given attribute of the img elements in document order, which lets a test
    // compare the whole list at once. It looks only at Part.xhtml, the name the first page of a
    // book gets, so it does not see a second page. Pass u"xlink:href" for pages that refer to
    // pictures that way.
    std::vector<std::string> imageReferences(const char16_t* name = u"src") {
        std::vector<std::string> out;
        for (auto* img : elements(*page(*book, "Part.xhtml")->document(), u"img"))
            out.push_back(attribute(img, name));
        return out;
    }
};

// Copies are named by extension: the first JPEG is secimage.jpg, the second secimage00002.jpg,
// while a first PNG beside them is secimage.png. Numbers are given out in the sorted order of the
// reference texts, not in document order. With c.jpg before a.jpg in the body, a.jpg still gets
// secimage.jpg and c.jpg gets secimage00002.jpg.
TEST_F(HtmlImportTest, ImagesAreCopiedOncePerReferenceInReferenceOrder) {
    // The byte comparison can tell which source went into which copy only as long as these
    // fixtures differ from one another.
    const std::string a = readFile(fixture("small.jpg"));
    const std::string c = readFile(fixture("tiny.jpg"));
    const std::string png = readFile(fixture("small.png"));
    struct Case {
        const char* name;
        std::map<std::string, std::string> files;  // besides the page, relative to its folder
        std::string body;
        std::vector<std::string> srcs;             // of the img elements, in document order
        std::map<std::string, std::string> copies;  // book file -> expected bytes
    };
    // In "two files of one name" the references sort as a.jpg, other/../a.jpg, other/a.jpg. The
    // first two lead to the same file and share secimage.jpg; the third is another file and
    // becomes secimage00002.jpg. So sharing goes by the file a reference leads to, after escapes,
    // query, fragment, "./" and backslashes are dealt with, and not by its text or its last name.
    const std::vector<Case> cases = {
        {"escaped space", {{"pics/a b.jpg", a}}, "<img src=\"pics/a%20b.jpg\" alt=\"x\" />",
         {"../Images/secimage.jpg"}, {{"Images/secimage.jpg", a}}},
        {"plus stays a plus", {{"a+b.jpg", a}}, "<img src=\"a+b.jpg\" />",
         {"../Images/secimage.jpg"}, {{"Images/secimage.jpg", a}}},
        {"same reference twice", {{"a.jpg", a}},
         "<p><img src=\"a.jpg\" /></p><div><img src=\"a.jpg\" /></div>",
         {"../Images/secimage.jpg", "../Images/secimage.jpg"}, {{"Images/secimage.jpg", a}}},
        {"copies follow the reference text", {{"a.jpg", a}, {"c.jpg", c}},
         "<img src=\"c.jpg\" /><img src=\"a.jpg\" />",
         {"../Images/secimage00002.jpg", "../Images/secimage.jpg"},
         {{"Images/secimage.jpg", a}, {"Images/secimage00002.jpg", c}}},
        {"one name per extension", {{"a.jpg", a}, {"b.png", png}},
         "<img src=\"b.png\" /><img src=\"a.jpg\" />",
         {"../Images/secimage.png", "../Images/secimage.jpg"},
         {{"Images/secimage.jpg", a}, {"Images/secimage.png", png}}},
        {"two texts for one file", {{"a.jpg", a}}, "<img src=\"a.jpg\" /><img src=\"./a.jpg\" />",
         {"../Images/secimage.jpg", "../Images/secimage.jpg"}, {{"Images/secimage.jpg", a}}},
        {"two files of one name", {{"a.jpg", a}, {"other/a.jpg", c}},
         "<img src=\"a.jpg\" /><img src=\"other/a.jpg\" /><img src=\"other/../a.jpg\" />",
         {"../Images/secimage.jpg", "../Images/secimage00002.jpg", "../Images/secimage.jpg"},
         {{"Images/secimage.jpg", a}, {"Images/secimage00002.jpg", c}}},
        {"query and fragment", {{"a.jpg", a}}, "<img src=\"a.jpg?v=2\" /><img src=\"a.jpg#x\" />",
         {"../Images/secimage.jpg", "../Images/secimage.jpg"}, {{"Images/secimage.jpg", a}}},
        {"backslashes", {{"pics/a.jpg", a}}, "<img src=\"pics\\a.jpg\" />",
         {"../Images/secimage.jpg"}, {{"Images/secimage.jpg", a}}},
        {"no images", {}, "<p>Text only</p>", {}, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        book = std::make_shared<epub::epubBook>();
        // The difference of the addresses is the index of the case. It holds because k is a
        // reference into the vector; a copy of the case would make the subtraction meaningless. A
        // folder for each case keeps a picture of an earlier case from satisfying a reference in a
        // later one.
        const std::string folder = std::string("case") + std::to_string(&k - &cases[0]) + "/page";
        // The pictures have to be in place before the import, which looks for them beside the
        // page.
        for (const auto& f : k.files) writeFile(workDir() + "/" + folder + "/" + f.first, f.second);
        importFile(book, html(folder + "/chapter.html", pageWithBody(k.body)), "Title");
        EXPECT_EQ(imageReferences(), k.srcs);
        // The list starts with the page, named Part.xhtml although its source is chapter.html.
        // Comparing the full list, and not only the expected copies, is what catches a picture
        // that was copied twice under two names.
        std::vector<std::string> expected{"Text/Part.xhtml"};
        for (const auto& copy : k.copies) {
            expected.push_back(copy.first);
            EXPECT_EQ(readFile(contentFile(*book, copy.first)), copy.second) << copy.first;
        }
        // The page was put in first, but "Images/..." sorts before "Text/...", and the comparison
        // with contents() depends on the order.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(contents(*book), expected);
    }
}

// The new reference is a URL: a style sheet whose name holds "%", "#" or a space keeps that
// name, escaped as in the manifest, so the reference names the file copied in and no other.
TEST_F(HtmlImportTest, AReferenceToAStyleSheetWithAnOddNameIsAUrl) {
    // The names are the real ones on disk, with nothing escaped. The one-letter contents show
    // later which source a copy came from.
    write({{"100%.css", "a"}, {"a#b c.css", "b"}, {"caf\xC3\xA9.css", "c"}});
    // Each href is decoded once to find the file: "100%25.css" gives "100%.css", and
    // "a%23b%20c.css" gives "a#b c.css". A bare "#" would have started a fragment instead. The
    // last one holds the raw bytes of its accented letter and still comes back escaped as %C3%A9.
    importFile(book, html("page.html", "<html><head><title>T</title>"
                                       "<link rel=\"stylesheet\" href=\"100%25.css\" />"
                                       "<link rel=\"stylesheet\" href=\"a%23b%20c.css\" />"
                                       "<link rel=\"stylesheet\" href=\"caf\xC3\xA9.css\" /></head><body/></html>"));
    std::vector<std::string> hrefs;
    for (auto* link : elements(*page(*book, "Part.xhtml")->document(), u"link")) hrefs.push_back(attribute(link, u"href"));
    EXPECT_EQ(hrefs, (std::vector<std::string>{"../Styles/100%25.css", "../Styles/a%23b%20c.css", "../Styles/caf%C3%A9.css"}));
    // The copy is looked up by its unescaped name, which shows that the escapes are in the
    // reference only and not in the name on disk.
    EXPECT_EQ(readFile(contentFile(*book, "Styles/a#b c.css")), "b");
}

// The import may change the references it copies files for and nothing else. The link to
// other.html stays as it is even though no such file was written, and the given title does not
// replace one the page already has.
TEST_F(HtmlImportTest, OtherAttributesAndTheHtmlTitleStay) {
    write({{"a.jpg", readFile(fixture("small.jpg"))}});
    importFile(book,
               html("page.html", "<html><head><title>Own title</title></head><body>"
                                 "<p><a href=\"other.html\">link</a>"
                                 "<img src=\"a.jpg\" alt=\"A photo\" width=\"10\" /></p></body></html>"),
               "Given title");
    auto* document = page(*book, "Part.xhtml")->document();
    EXPECT_EQ(titleOf(*document), "Own title");
    auto images = elements(*document, u"img");
    // An ASSERT, because the checks after it read images[0], which does not exist if the picture
    // was lost.
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(attribute(images[0], u"alt"), "A photo");
    EXPECT_EQ(attribute(images[0], u"width"), "10");
    EXPECT_EQ(attribute(elements(*document, u"a").at(0), u"href"), "other.html");
}

TEST_F(HtmlImportTest, XlinkHrefIsUsedAndRewrittenWhenThereIsNoSrc) {
    write({{"a.png", readFile(fixture("small.png"))}});
    const std::string path = html(
        "page.xhtml",
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:xlink=\"http://www.w3.org/1999/xlink\">"
        "<head><title>X</title></head><body><p><img xlink:href=\"a.png\" alt=\"\" /></p></body></html>");
    importFile(book, path);
    // The attribute that held the reference is the one rewritten. The next check makes sure that
    // no src was added next to it, which would leave two references to keep in step.
    EXPECT_EQ(imageReferences(u"xlink:href"), std::vector<std::string>{"../Images/secimage.png"});
    EXPECT_FALSE(elements(*page(*book, "Part.xhtml")->document(), u"img")[0]->hasAttribute(u"src"));
    EXPECT_EQ(contents(*book), (std::vector<std::string>{"Images/secimage.png", "Text/Part.xhtml"}));
}

TEST_F(HtmlImportTest, AnEscapeInThePagesOwnFolderIsNotDecoded) {
    // The folder really is called "100%41"; decoding it would look in "100A".
    write({{"100%41/a.jpg", readFile(fixture("small.jpg"))}});
    // Only the src is a URL. The folder of the page comes from a plain path, so decoding must
    // happen before the two are joined, not after.
    importFile(book, html("100%41/page.html", pageWithBody("<img src=\"a.jpg\" />")));
    // Had the picture not been found, its img would have been taken out and this list would be
    // empty.
    EXPECT_EQ(imageReferences(), std::vector<std::string>{"../Images/secimage.jpg"});
}

TEST_F(HtmlImportTest, ReferencesLongerThanAnyFixedBufferAreDecodedWhole) {
    std::string folder, escaped;
    // A part takes 14 characters for its words, one or two for the number, 40 for the filler and
    // one for the slash. That is 56 for numbers 0 to 9 and 57 for 10 and 11, so folder has 10 * 56
    // + 2 * 57 = 674 characters. The length comes from many folders because common file systems
    // limit a single name to 255 bytes.
    for (int i = 0; i < 12; ++i) {
        const std::string part = "folder number " + std::to_string(i) + std::string(40, 'x');
        folder += part + "/";
        escaped += "folder%20number%20" + std::to_string(i) + std::string(40, 'x') + "/";
    }
    // Keeps the test meaningful: if someone shortens the parts, it stops here and does not pass
    // with a path too short to prove anything.
    ASSERT_GT(folder.size(), 600u);
    write({{folder + "a b.jpg", readFile(fixture("small.jpg"))}});
    importFile(book, html("page.html", pageWithBody("<img src=\"" + escaped + "a%20b.jpg\" />")));
    EXPECT_EQ(imageReferences(), std::vector<std::string>{"../Images/secimage.jpg"});
    // Finding the picture shows that the path worked. This compares the decoded text itself, so a
    // wrong character is reported as such and not merely as a lost picture.
    EXPECT_EQ(platform::toUtf8(epubImport::epubHtmlResourceImport::unescapePath(
                  platform::fromUtf8(escaped + "a%20b.jpg"))),
              folder + "a b.jpg");
}

// The exception an import raises, as "type: message".
std::string failureOf(const std::function<void()>& run) {
    // Handlers are tried from top to bottom and the first that fits names the type in the result.
    // An exception of another type passes through to GoogleTest, which fails the test.
    try {
        run();
        // A run without an exception also gives a string, so a comparison with the expected
        // failure shows "no error" and does not pass unnoticed.
        return "no error";
    } catch (const epub::epubCantFindFile& e) {
        return "epubCantFindFile: " + platform::toUtf8(e.message());
    } catch (const epub::epubCantReadFile& e) {
        return "epubCantReadFile: " + platform::toUtf8(e.message());
    } catch (const epub::epubRuntimeException& e) {
        return "epubRuntimeException: " + platform::toUtf8(e.message());
    } catch (const epub::epubCantCreateEpub& e) {
        return std::string("epubCantCreateEpub: ") + e.what();
    }
}

// A picture that cannot be brought in costs only itself: one line names the page, the reference
// and why; its img gives way to its alt text; the page and the other pictures are in the book.
TEST_F(HtmlImportTest, AnImageThatCannotBeBroughtInCostsOnlyItself) {
    const std::string jpeg = readFile(fixture("small.jpg"));
    const std::string png = readFile(fixture("small.png"));
    // These are exactly the characters the percent-encoded case decodes to, so the stored copy can
    // be compared byte for byte.
    const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"/>";
    // The prefix has 22 characters, so the whole has 22 + 400 + 1 = 423. The closing "!" is not in
    // the base64 alphabet and makes the data malformed. The problem line quotes only the first 200
    // characters, the prefix and 178 letters, followed by an ellipsis.
    const std::string longData = "data:image/png;base64," + std::string(400, 'A') + "!";
    struct Case {
        const char* name;
        std::map<std::string, std::string> files;
        std::string body;
        // The complete list in order. An empty list states that the picture came in without a
        // remark.
        std::vector<std::string> problems;  // "{page}" stands for the page's path
        std::vector<std::string> contents;
        std::map<std::string, std::string> copies;  // book file -> expected bytes
        // The text of the first paragraph. The brackets in the bodies mark where the img stood, so
        // the alt text is checked for its place too.
        std::string bodyText;                       // the text the body keeps
        std::size_t images;                         // img elements left
    };
    // The common start of the problem lines; a case adds the reference and the reason.
    const std::string bad = "{page}: image \"";
    // An img that is left out turns into its alt text, "[none]", or into nothing without one,
    // "[]". One that is kept adds no text, so "[]" with one image left means success even where an
    // alt is given. In the escaped NUL case both a.png and a file literally named a.png%00.jpg
    // exist, so neither cutting the name at the NUL nor leaving it undecoded may find a picture.
    // The drive path is reported with its backslashes already turned into slashes.
    const std::vector<Case> cases = {
        {"no reference", {}, "<p>[<img alt=\"none\" />]</p>",
         {bad + "\" left out: the reference is empty"}, {"Text/Part.xhtml"}, {}, "[none]", 0},
        {"web address", {}, "<p>[<img src=\"http://example.com/pics/a.png\" alt=\"A\" />]</p>",
         {bad + "http://example.com/pics/a.png\" left out: a remote address; nothing is fetched"},
         {"Text/Part.xhtml"}, {}, "[A]", 0},
        {"a script", {}, "<p>[<img src=\"javascript:draw()\" alt=\"J\" />]</p>",
         {bad + "javascript:draw()\" left out: a script, which a book does not run"}, {"Text/Part.xhtml"}, {}, "[J]", 0},
        {"address without scheme", {}, "<p>[<img src=\"//example.com/a.png\" />]</p>",
         {bad + "//example.com/a.png\" left out: a remote address; nothing is fetched"},
         {"Text/Part.xhtml"}, {}, "[]", 0},
        {"missing beside a good one", {{"a.jpg", jpeg}}, "<p>[<img src=\"z.jpg\" />|<img src=\"a.jpg\" />]</p>",
         {bad + "z.jpg\" left out: no such file"}, {"Images/secimage.jpg", "Text/Part.xhtml"},
         {{"Images/secimage.jpg", jpeg}}, "[|]", 1},
        {"a folder", {{"pics.jpg/inside", "x"}}, "<p>[<img src=\"pics.jpg\" alt=\"p\" />]</p>",
         {bad + "pics.jpg\" left out: a folder"}, {"Text/Part.xhtml"}, {}, "[p]", 0},
        {"extension the book does not take", {{"doc.pdf", "%PDF-1.4"}}, "<p>[<img src=\"doc.pdf\" />]</p>",
         {bad + "doc.pdf\" left out: not a picture the book knows by its extension"}, {"Text/Part.xhtml"}, {}, "[]", 0},
        {"BMP", {{"a.bmp", "BM"}}, "<p>[<img src=\"a.bmp\" alt=\"bmp\" />]</p>",
         {bad + "a.bmp\" left out: an image type an EPUB 2 book cannot carry without a fallback"},
         {"Text/Part.xhtml"}, {}, "[bmp]", 0},
        {"base64 PNG", {}, "<p>[<img src=\"data:image/png;base64," + testsupport::base64(png) + "\" alt=\"d\" />]</p>",
         {}, {"Images/secimage.png", "Text/Part.xhtml"}, {{"Images/secimage.png", png}}, "[]", 1},
        {"percent-encoded SVG", {},
         "<p>[<img src=\"data:image/svg+xml;charset=utf-8,%3Csvg%20xmlns=%22http://www.w3.org/2000/svg%22"
         "%20width=%224%22%20height=%224%22/%3E\" alt=\"s\" />]</p>",
         {}, {"Images/secimage.svg", "Text/Part.xhtml"}, {{"Images/secimage.svg", svg}}, "[]", 1},
        {"data URI of a type the book cannot carry", {}, "<p>[<img src=\"data:image/bmp;base64,Qk0=\" />]</p>",
         {bad + "data:image/bmp;base64,Qk0=\" left out: a data: URI of type \"image/bmp\", which is no image "
                "type the book can carry"}, {"Text/Part.xhtml"}, {}, "[]", 0},
        {"long malformed data URI", {}, "<p>[<img src=\"" + longData + "\" />]</p>",
         {bad + longData.substr(0, 200) + "\xE2\x80\xA6\" left out: a malformed data: URI"},
         {"Text/Part.xhtml"}, {}, "[]", 0},
        {"escaped NUL", {{"a.png", "x"}, {"a.png%00.jpg", jpeg}}, "<p><img src=\"a.png%00.jpg\" /></p>",
         {bad + "a.png%00.jpg\" left out: an escaped NUL character, which no file name holds"},
         {"Text/Part.xhtml"}, {}, "", 0},
        {"a page is no picture", {{"notes.xhtml", "<p>notes</p>"}}, "<p>[<img src=\"notes.xhtml\" alt=\"n\" />]</p>",
         {bad + "notes.xhtml\" left out: not a picture the book knows by its extension"}, {"Text/Part.xhtml"}, {}, "[n]", 0},
        {"only a fragment", {}, "<p>[<img src=\"#top\" />]</p>",
         {bad + "#top\" left out: names no file, only a place in the page"}, {"Text/Part.xhtml"}, {}, "[]", 0},
        {"a Windows drive", {}, "<p>[<img src=\"C:\\pics\\a.jpg\" />]</p>",
         {bad + "C:/pics/a.jpg\" left out: a Windows drive path, which names no file here"}, {"Text/Part.xhtml"}, {}, "[]", 0},
        {"text named as a JPEG", {{"fake.jpg", "just text"}, {"a.jpg", jpeg}},
         "<p>[<img src=\"fake.jpg\" alt=\"f\" />|<img src=\"a.jpg\" />]</p>",
         {bad + "fake.jpg\" left out: its bytes are not those of a JPEG picture"},
         {"Images/secimage.jpg", "Text/Part.xhtml"}, {{"Images/secimage.jpg", jpeg}}, "[f|]", 1},
        // A picture of another type than its name says is shown as browsers show it, under the
        // name of its type.
        {"a JPEG named as a PNG", {{"photo.png", jpeg}}, "<p>[<img src=\"photo.png\" />]</p>",
         {}, {"Images/secimage.jpg", "Text/Part.xhtml"}, {{"Images/secimage.jpg", jpeg}}, "[]", 1},
        {"a PNG named as SVG", {{"d.svg", png}}, "<p>[<img src=\"d.svg\" />]</p>",
         {}, {"Images/secimage.png", "Text/Part.xhtml"}, {{"Images/secimage.png", png}}, "[]", 1},
        {"binary named as SVG", {{"d.svg", std::string("\0\1\2", 3)}}, "<p>[<img src=\"d.svg\" />]</p>",
         {bad + "d.svg\" left out: its bytes are not the XML text of an SVG picture"}, {"Text/Part.xhtml"}, {}, "[]", 0},
        {"an empty GIF", {{"e.gif", ""}}, "<p>[<img src=\"e.gif\" />]</p>",
         {bad + "e.gif\" left out: its bytes are not those of a GIF picture"}, {"Text/Part.xhtml"}, {}, "[]", 0},
        {"data URI whose bytes are no PNG", {}, "<p>[<img src=\"data:image/png;base64,aGVsbG8=\" />]</p>",
         {bad + "data:image/png;base64,aGVsbG8=\" left out: its bytes are not those of a PNG picture"},
         {"Text/Part.xhtml"}, {}, "[]", 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        book = std::make_shared<epub::epubBook>();
        const std::string dir = workDir() + "/case" + std::to_string(&k - &cases[0]);
        for (const auto& f : k.files) writeFile(dir + "/" + f.first, f.second);
        writeFile(dir + "/page.html", pageWithBody(k.body));
        // The importer is used directly because its problems() are needed after the import. The
        // test never deletes it, and the factory stays in scope until the last use.
        epubImport::epubResourceImportFactory factory;
        epubImport::epubResourceImporter* importer = factory.createImporter(platform::fromUtf8(dir + "/page.html"));
        // A picture that fails must be reported, not thrown. If an exception came out, the book
        // would be in no state for the checks below, so the test ends here.
        ASSERT_NO_THROW(importer->importInto(book, u""));
        std::vector<std::string> problems;
        for (const auto& problem : importer->problems()) problems.push_back(platform::toUtf8(problem));
        std::vector<std::string> expected = k.problems;
        // The path differs for each case and is known only here. The 6 is the length of "{page}".
        // An expected line must contain that marker, because replace() throws out_of_range when
        // find() returns npos.
        for (auto& line : expected) line.replace(line.find("{page}"), 6, dir + "/page.html");
        EXPECT_EQ(problems, expected);
        // Compared as a whole, so a picture that was left out must not have a copy in the book
        // either. The lists in the table are written in sorted order.
        EXPECT_EQ(contents(*book), k.contents);
        for (const auto& copy : k.copies) EXPECT_EQ(readFile(contentFile(*book, copy.first)), copy.second);
        auto* document = page(*book, "Part.xhtml")->document();
        ASSERT_TRUE(document);
        EXPECT_EQ(elements(*document, u"img").size(), k.images);
        // An empty text means that the case does not check it. Only the escaped NUL case does so,
        // whose paragraph holds nothing but the picture.
        if (!k.bodyText.empty()) {
            EXPECT_EQ(text(elements(*document, u"p").at(0)), k.bodyText);
        }
    }
}

// Opening a FIFO for reading waits until something opens it for writing. Nothing does so here, so
// an import that opened it would hang and not merely fail; the type of the file has to be looked
// at first.
TEST_F(HtmlImportTest, AFifoIsNotOpened) {
    const std::string dir = workDir() + "/fifo";
    writeFile(dir + "/page.html", pageWithBody("<p><img src=\"pipe.png\" alt=\"x\" /></p>"));
    ASSERT_EQ(::mkfifo((dir + "/pipe.png").c_str(), 0600), 0);
    epubImport::epubResourceImportFactory factory;
    epubImport::epubResourceImporter* importer = factory.createImporter(platform::fromUtf8(dir + "/page.html"));
    importer->importInto(book, u"");
    ASSERT_EQ(importer->problems().size(), 1u);
    // Only the end of the line is searched for, as the cases above already check the form of the
    // whole line.
    EXPECT_NE(platform::toUtf8(importer->problems()[0]).find("pipe.png\" left out: not a regular file"), std::string::npos);
    EXPECT_EQ(contents(*book), std::vector<std::string>{"Text/Part.xhtml"});
}

// A page that cannot be read as text adds nothing, and the book is the book before it: the same
// files, and the next page gets the name the failed one had taken.
TEST_F(HtmlImportTest, AFailedImportLeavesTheBookAsItWas) {
    write({{"a.jpg", readFile(fixture("small.jpg"))}});
    importFile(book, html("ok.html", pageWithBody("<p><img src=\"a.jpg\" /></p>")));
    // The names in the book after one good import, one page and one picture. Each failed import
    // below has to give this same list again.
    const std::vector<std::string> before = contents(*book);
    const std::string png = readFile(fixture("small.png"));
    struct Case {
        std::string file;
        std::string bytes;
        std::string failure;  // after the path
    };
    // The text with a NUL gives its length, 4 + 1 + 4 = 9, because a string built from the bare
    // literal would end at the NUL and the case would test nothing. Encoding names appear in the
    // message in capitals, however the page wrote them. The entity page would expand to 100000 *
    // 2000 = 200 million characters, far over the limit, so it must be refused without first being
    // expanded.
    const std::vector<Case> cases = {
        {"png.html", png, ": not a text file (it holds NUL bytes)"},
        {"nul.txt", std::string("text\0more", 9), ": not a text file (it holds NUL bytes)"},
        {"klingon.html", "<html><head><meta charset=\"x-klingon\"></head><body><img src=\"a.jpg\"/></body></html>",
         ": unknown encoding \"X-KLINGON\""},
        {"option.html", "<?xml version=\"1.0\" encoding=\"latin1//TRANSLIT\"?><html/>",
         ": unknown encoding \"LATIN1//TRANSLIT\""},
        {"hz.html", "<html><head><meta charset=\"hz-gb-2312\"></head><body>~{<script>~}</body></html>",
         ": the encoding \"HZ-GB-2312\" is refused, as browsers refuse it: its shifted bytes can hide markup"},
        // 106 KB that would expand to 200 MB.
        {"entities.xhtml",
         "<!DOCTYPE html [<!ENTITY e \"" + std::string(100000, 'x') + "\">]><html xmlns=\"http://www.w3.org/1999/xhtml\">"
         "<body><p>" + testsupport::repeated("&e;", 2000) + "</p></body></html>",
         ": its entities would expand to more than 1048576 characters, the most a page of its size may expand to"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.file);
        const std::string path = html(k.file, k.bytes);
        // Type, path and reason are compared as one string, so a refusal with the right type but
        // for another reason fails as well.
        EXPECT_EQ(failureOf([&] { importFile(book, path); }), "epubCantReadFile: " + path + k.failure);
        EXPECT_EQ(contents(*book), before);
    }
    // If the six failed imports had kept their page names, this page would be the eighth and not
    // Part00002.xhtml.
    importFile(book, html("next.html", pageWithBody("<p><img src=\"a.jpg\" /></p>")));
    // The picture both pages show is stored once.
    EXPECT_EQ(contents(*book), (std::vector<std::string>{"Images/secimage.jpg", "Text/Part.xhtml", "Text/Part00002.xhtml"}));
}

TEST_F(HtmlImportTest, TextEncodingsAndEntities) {
    const std::string cafe = "Caf\xC3\xA9";
    struct Case {
        const char* name;
        std::string file;
        std::string bytes;
        std::string title;
        std::string bodyText;  // must appear in the body's text
    };
    // A page that declares iso-8859-1 is read as Windows-1252, so bytes 93 and 94 become curly
    // quotes and not control characters. The six KOI8-R bytes become six Cyrillic letters of two
    // UTF-8 bytes each. In the mixed page only the stray byte 96 is converted, to an en dash,
    // while the valid UTF-8 around it stays. ESC and 01 vanish because XML 1.0 does not allow
    // them; 7F is allowed and stays. The literal before "2024" is split because a hex escape takes
    // in all the hex digits that follow.
    const std::vector<Case> cases = {
        {"byte-order mark", "bom.html",
         "\xEF\xBB\xBF<html><head><title>" + cafe + "</title></head><body><p>x</p></body></html>",
         cafe, "x"},
        {"declares Latin-1", "latin.html",
         "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">"
         "<title>Caf\xE9</title></head><body><p>Caf\xE9 \x93quoted\x94</p></body></html>",
         cafe, cafe + " \xE2\x80\x9Cquoted\xE2\x80\x9D"},
        {"XML declaration of another encoding", "decl.xhtml",
         "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n"
         "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>Caf\xE9</title></head><body><p>Caf\xE9"
         "</p></body></html>",
         cafe, cafe},
        {"meta charset of another encoding", "koi8.html",
         "<html><head><meta charset='koi8-r'><title>\xF0\xD2\xC9\xD7\xC5\xD4</title></head>"
         "<body><p>x</p></body></html>",
         "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", "x"},
        // As browsers read them: a meta over the XML declaration in an HTML file, the other way
        // round in an XHTML one; a declaration in an encoding that reads no ASCII counts for nothing.
        {"a meta over an XML declaration in an HTML file", "both.html",
         "<?xml version=\"1.0\" encoding=\"iso-8859-2\"?><html><head><meta charset=\"koi8-r\">"
         "<title>\xF0\xD2\xC9\xD7\xC5\xD4</title></head><body><p>x</p></body></html>",
         "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", "x"},
        {"an XML declaration over a meta in an XHTML file", "both.xhtml",
         "<?xml version=\"1.0\" encoding=\"windows-1252\"?><html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=koi8-r\"/><title>Caf\xE9</title></head>"
         "<body><p>x</p></body></html>",
         cafe, "x"},
        {"EBCDIC declared in an ASCII page", "ebcdic.html",
         "<html><head><meta charset=\"IBM037\"><title>Plain</title></head><body><p>text</p></body></html>", "Plain",
         "text"},
        {"UTF-16 LE with byte-order mark", "le.html",
         testsupport::utf16("\xEF\xBB\xBF<html><head><title>" + cafe + "</title></head><body><p>\xF0\x9F\x98\x80</p></body></html>", false),
         cafe, "\xF0\x9F\x98\x80"},
        {"UTF-16 BE with byte-order mark", "be.xhtml",
         testsupport::utf16("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-16\"?><html xmlns=\"http://www.w3.org/1999/xhtml\">"
                            "<head><title>" + cafe + "</title></head><body><p>x</p></body></html>", true),
         cafe, "x"},
        {"undeclared and not UTF-8", "guess.html", "<html><head><title>Caf\xE9</title></head><body><p>\x80</p></body></html>",
         cafe, "\xE2\x82\xAC"},
        {"declared UTF-8 with a stray Windows-1252 byte", "mixed.html",
         "<html><head><meta charset=\"utf-8\"><title>" + cafe + "</title></head><body><p>\x96 " + cafe + "</p></body></html>",
         cafe, "\xE2\x80\x93 " + cafe},
        {"ESC and other controls", "man.html",
         pageWithBody("<p>\x1B[1mbold\x1B[0m \x01\x7F</p>"), "Page", "[1mbold[0m \x7F"},
        {"entities", "entities.html",
         pageWithBody("<p>caf&eacute; &copy;&nbsp;2024 &mdash; &lt;tag&gt; &amp; &#x263A;</p>"), "Page",
         "caf\xC3\xA9 \xC2\xA9\xC2\xA0" "2024 \xE2\x80\x94 <tag> & \xE2\x98\xBA"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        book = std::make_shared<epub::epubBook>();
        importFile(book, html(k.file, k.bytes));
        auto* document = page(*book, "Part.xhtml")->document();
        ASSERT_TRUE(document);
        // The title must match exactly, whereas the body text is only searched for, because it may
        // have white space around it.
        EXPECT_EQ(titleOf(*document), k.title);
        EXPECT_NE(text(elements(*document, u"body").at(0)).find(k.bodyText), std::string::npos)
            << text(elements(*document, u"body").at(0));
    }
}

// The ampersand stands bare in the source, as text has no markup. It must be read back as one
// plain ampersand, neither lost nor escaped twice.
TEST_F(HtmlImportTest, PlainTextBecomesParagraphs) {
    importFile(book, html("notes.txt", "Shopping list\n\nbread, milk & eggs\n"));
    auto* document = page(*book, "Part.xhtml")->document();
    ASSERT_TRUE(document);
    std::string paragraphs;
    // The bar keeps paragraphs apart, so words from two neighbours cannot join into a match.
    for (auto* p : elements(*document, u"p")) paragraphs += text(p) + "|";
    EXPECT_NE(paragraphs.find("Shopping list"), std::string::npos) << paragraphs;
    EXPECT_NE(paragraphs.find("bread, milk & eggs"), std::string::npos) << paragraphs;
}

TEST_F(HtmlImportTest, ALargePageImports) {
    std::string bytes = "<html><head><title>Big</title></head><body>";
    // A paragraph has 71 bytes, so filling 10 MB takes about 147,000 of them. The check for more
    // than 100,000 therefore notices a page that was cut short without depending on the exact
    // number.
    const std::string paragraph = "<p>Lorem ipsum dolor sit amet, <b>consectetur</b> adipiscing elit.</p>\n";
    while (bytes.size() < 10u * 1024 * 1024) bytes += paragraph;
    bytes += "</body></html>";
    importFile(book, html("big.html", bytes));
    auto* document = page(*book, "Part.xhtml")->document();
    ASSERT_TRUE(document);
    EXPECT_EQ(titleOf(*document), "Big");
    EXPECT_GT(elements(*document, u"p").size(), 100000u);
}

// A file that cannot be read as a page is refused with its path and the reason.
TEST_F(HtmlImportTest, UnreadableSourcesSayWhy) {
    boost::filesystem::create_directories(workDir() + "/folder.html");
    // As with the picture above, reading this would wait for a writer that never comes, so it has
    // to be refused by its type.
    ASSERT_EQ(::mkfifo((workDir() + "/pipe.html").c_str(), 0600), 0);
    const std::pair<std::string, std::string> cases[] = {
        {"missing.html", ": no such file"},
        {"folder.html", ": a folder, not a file"},
        {"pipe.html", ": not a regular file"},
    };
    for (const auto& [name, why] : cases) {
        const std::string path = workDir() + "/" + name;
        // The reader is called by itself, without a book. Both the exception type and the full
        // message are checked, and the message begins with the path as it was given.
        EXPECT_TRUE(testsupport::throwsWith<epub::epubCantReadFile>(
            [&] { epubImport::epubHtmlResourceImport::readFileBytes(platform::fromUtf8(path)); }, path + why));
    }
}

TEST_F(HtmlImportTest, FileBytesAreReadUnchanged) {
    // The byte-order mark, the CR LF, the NUL and the byte 1A are what reading in text mode or
    // through C strings would drop, change or stop at. Decoding needs the original bytes, so the
    // reader must not touch them.
    const std::string bytes = std::string("\xEF\xBB\xBF<p>\r\nline\0after NUL\r\n", 22) + "\x1A end";
    EXPECT_EQ(epubImport::epubHtmlResourceImport::readFileBytes(
                  platform::fromUtf8(html("raw.html", bytes))),
              bytes);
    // An empty file is no error for the reader; it gives an empty string and does not throw.
    EXPECT_EQ(epubImport::epubHtmlResourceImport::readFileBytes(
                  platform::fromUtf8(html("empty.html", ""))),
              "");
}

// Goes through three endings of an import, a complete one, one that leaves out a picture and one
// that is refused, because each could leave temporary files in its own way.
TEST_F(HtmlImportTest, NothingIsLeftBehind) {
    write({{"a.jpg", readFile(fixture("small.jpg"))}});
    importFile(book, html("ok.html", pageWithBody("<img src=\"a.jpg\" />")));
    importFile(book, html("lost.html", pageWithBody("<img src=\"none.jpg\" />")));
    // The length is spelled out, 3 + 1 + 4 = 8, so that the NUL gets into the file; that NUL is
    // what makes the import refuse the page.
    EXPECT_THROW(importFile(book, html("bad.html", std::string("<p>\0</p>", 8))), epub::epubCantReadFile);
    // The book has files on disk while it lives, so it is released before the temporary folder is
    // looked at. The check also needs the imports to have kept no other owner of the book.
    book.reset();
    EXPECT_TRUE(tempEntries().empty());
}

}  // namespace

namespace {

TEST_F(HtmlImportTest, APageWithoutTitleTextTakesTheGivenTitle) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string given;
        std::string title;
    };
    // A title of white space alone counts as none. The given title loses its ESC, which XML cannot
    // hold, so "Given ", ESC and "x" become "Given x". With nothing given the title stays empty;
    // no name is made up from the file.
    const std::vector<Case> cases = {
        {"no title element", "<html><head></head><body><p>x</p></body></html>", "Given", "Given"},
        {"empty title", "<html><head><title> </title></head><body><p>x</p></body></html>", "Given", "Given"},
        {"plain text", "just words", "Given \x1B" "x", "Given x"},
        {"its own title stays", "<html><head><title>Own</title></head><body><p>x</p></body></html>", "Given", "Own"},
        {"nothing given", "<html><head></head><body><p>x</p></body></html>", "", ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        book = std::make_shared<epub::epubBook>();
        importFile(book, html("t.html", k.bytes), k.given);
        EXPECT_EQ(titleOf(*page(*book, "Part.xhtml")->document()), k.title);
    }
}

// An element keeps the first of the attributes of one name, as browsers do, and no more than a
// bounded number of them; the page says how many elements lost some. As XML and as HTML alike.
TEST_F(HtmlImportTest, ElementsKeepTheirFirstAttributesUpToTheLimit) {
    std::string many;
    // The names data-a0 to data-a4999 all differ, so it is the limit that removes attributes here
    // and not the rule about repeated ones.
    for (int i = 0; i < 5000; ++i) many += " data-a" + std::to_string(i) + "=\"v\"";
    // The two titles come before the long run, so the first of them is among the attributes kept.
    // Placed after it, both would be beyond the limit and the check of the title would fail.
    const std::string body = "<p title=\"first\" title=\"second\"" + many + ">x</p><p" + many + ">y</p>";
    // XML has no repeated attributes: the XHTML page has none.
    const std::string xhtml = "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>t</title></head><body>"
                              "<p title=\"first\"" + many + ">x</p><p" + many + ">y</p></body></html>";
    // Both files are written before the first pass, since the list is built when the loop starts.
    // Which parser reads the page follows from its extension.
    for (const std::string& path : {html("many.html", pageWithBody(body)), html("many.xhtml", xhtml)}) {
        SCOPED_TRACE(path);
        auto pageBook = std::make_shared<epub::epubBook>();
        epubImport::epubResourceImportFactory factory;
        const auto importer = factory.createImporter(platform::fromUtf8(path));
        importer->importInto(pageBook, u"");
        // One line for the whole page and not one for each element: both paragraphs are over the
        // limit, so the line says 2.
        ASSERT_EQ(importer->problems().size(), 1u);
        EXPECT_EQ(platform::toUtf8(importer->problems()[0]),
                  path + ": 2 elements carry more than 128 attributes; only the first 128 of each are kept");
        const auto paragraphs = elements(*page(*pageBook, "Part.xhtml")->document(), u"p");
        ASSERT_EQ(paragraphs.size(), 2u);
        // This follows the constant, whereas the 128 in the message above is plain text. Changing
        // the limit therefore means changing that text too.
        for (auto* p : paragraphs) EXPECT_LE(p->getAttributes()->getLength(), epub::kMaxAttributes);
        EXPECT_EQ(attribute(paragraphs[0], u"title"), "first");
    }
}

// Strict XHTML with a prefix for its namespace keeps title, headings, structure and pictures.
TEST_F(HtmlImportTest, PrefixedXhtmlKeepsItsContent) {
    write({{"a.png", readFile(fixture("small.png"))}});
    importFile(book, html("strict.xhtml",
                          "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                          "<x:html xmlns:x=\"http://www.w3.org/1999/xhtml\"><x:head><x:title>Strict</x:title></x:head>"
                          "<x:body><x:h1>Heading</x:h1><x:div id=\"d\"/><x:p>Para <x:img src=\"a.png\" alt=\"pic\"/></x:p>"
                          "</x:body></x:html>"));
    auto* document = page(*book, "Part.xhtml")->document();
    ASSERT_TRUE(document);
    EXPECT_EQ(titleOf(*document), "Strict");
    EXPECT_EQ(text(elements(*document, u"h1").at(0)), "Heading");
    // An alt text here would mean that the picture was left out: the paragraph would then read
    // "Para pic".
    EXPECT_EQ(text(elements(*document, u"p").at(0)), "Para ");
    EXPECT_EQ(imageReferences(), std::vector<std::string>{"../Images/secimage.png"});
    // The asterisk takes in all elements, so one that lost its namespace together with its prefix
    // is found wherever it stands.
    for (auto* element : elements(*document, u"*"))
        EXPECT_EQ(epub::utf8FromXml(element->getNamespaceURI()), "http://www.w3.org/1999/xhtml");
}

// Named references must reach the saved page as the characters they stand for; a reference to
// no declared entity stays the text the author wrote.
TEST_F(HtmlImportTest, NamedReferencesSurviveImportAndSave) {
    importFile(book, html("cafe.html", "<html><head><title>Caf&eacute;</title></head><body>"
                                       "<h1>Caf&eacute; &copy; a&nbsp;b &euro;</h1><p>&foo; AT&T</p></body></html>"));
    // Names that are right in memory could still be written wrongly, so the rest of the test looks
    // at the file on disk.
    testsupport::saveResources(*book);
    const std::string file = readFile(platform::toUtf8(book->folder().pages(true)->front()->fullPath()));
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // file begins with the UTF-8 byte-order mark.
    EXPECT_EQ(file.rfind("\xEF\xBB\xBF", 0), 0u) << file;
    // Reading the saved bytes as XHTML proves that they are well formed: a bare "&foo;" or "AT&T"
    // would be an error there, so both must have been escaped on the way out.
    const epub::DocumentPtr reread = epub::parseXhtml(file);
    ASSERT_TRUE(reread) << file;
    EXPECT_EQ(titleOf(*reread), "Caf\xC3\xA9");
    // The literal is split before the "b" because that is a hex digit and would otherwise become
    // part of the escape for the no-break space.
    EXPECT_EQ(text(elements(*reread, u"h1").front()), "Caf\xC3\xA9 \xC2\xA9 a\xC2\xA0" "b \xE2\x82\xAC");
    EXPECT_EQ(text(elements(*reread, u"p").front()), "&foo; AT&T");
}

// What a browser shows of a page is in its saved page: each case is a page imported into a book
// of its own and saved, with what its saved file holds (its lines end in CR LF) and does not hold.
TEST_F(HtmlImportTest, SavedPagesShowWhatBrowsersShow) {
    write({{"small.png", readFile(fixture("small.png"))}});
    // Ends before the closing bracket, so a case can go on with the attributes it expects. The
    // same holds for the formula below.
    const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\"";
    const std::string formula = "<ops:switch xmlns:ops=\"http://www.idpf.org/2007/ops\"><ops:case "
                                "required-namespace=\"http://www.w3.org/1998/Math/MathML\"><math "
                                "xmlns=\"http://www.w3.org/1998/Math/MathML\"";
    // The overbar is the only content of its mo element. If the name were not resolved, the saved
    // page would hold an empty mo, which is the very text the case forbids.
    const std::string math =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1 plus MathML 2.0//EN\" "
        "\"http://www.w3.org/Math/DTD/mathml2/xhtml-math11-f.dtd\">\n"
        "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>t</title></head><body>"
        "<p>0.<math xmlns=\"http://www.w3.org/1998/Math/MathML\"><mover><mn>3</mn><mo>&OverBar;</mo></mover></math>"
        " &check; &eacute;</p></body></html>";
    // One line break, two and none after the start tag. HTML drops exactly one, so the second
    // keeps a break and the third shows that nothing else is taken.
    const std::string listings = "<pre>\nSELECT 1;</pre><pre>\n\nafter a blank line</pre><pre>at once</pre>";
    // The same bytes are imported as .html and as .xhtml, so any difference in the result comes
    // from the file name alone.
    const std::string xhtml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
                              "<head><title>t</title></head><body>" + listings + "</body></html>";
    // Expected pieces follow the order of attributes in the saved file, not in the source: VIEWBOX
    // before PreserveAspectRatio comes out as preserveAspectRatio before viewBox. Where controls
    // touch text, spaces are added: "Type", an input and "then" become three separate pieces, and
    // two neighbouring buttons get a space between their spans. A select keeps just its selected
    // option, while hidden and password values are dropped. In a style sheet, "]]>" is divided
    // over two CDATA sections, since a section cannot contain its own end.
    expectSavedPages({
        // The markup HTML nests, SVG and MathML as their authors spelled them (the formula behind the
        // ops:switch of EPUB 2, with its text for readers without MathML), the row groups and the one
        // title XHTML 1.1 wants, and what a page without scripts shows.
        {"code in code, and a link that closes itself", "nest.html",
         pageWithBody("<p>Run <code>f(<code>x</code>) + 1</code> now <a href=\"#x\" />to x</a> then.</p><p id=\"x\">x</p>"),
         {"<p>Run <code>f(<code>x</code>) + 1</code> now <a href=\"#x\">to x</a> then.</p>"},
         {}},
        {"inline SVG in an HTML page", "icon.html",
         pageWithBody("<p>Icon <svg viewBox=\"0 0 32 32\"><circle id=\"c\" r=\"15\"/><use xlink:href=\"#c\"/>"
                      "<script>alert(1)</script></svg> done</p>"),
         {"<p>Icon " + svg + " viewBox=\"0 0 32 32\"><circle id=\"c\" r=\"15\"/><use "
          "xmlns:xlink=\"http://www.w3.org/1999/xlink\" xlink:href=\"#c\"/></svg> done</p>"},
         {"script", "alert"}},
        {"SVG names in any case in an HTML page, as SVG spells them", "case.html",
         pageWithBody("<p><SVG VIEWBOX=\"0 0 2 2\" PreserveAspectRatio=\"none\"><LinearGradient id=\"g\" "
                      "GRADIENTUNITS=\"userSpaceOnUse\"/><foreignObject><p class=\"x\">in</p></foreignObject>"
                      "<rect FILL=\"url(#g)\" width=\"2\" height=\"2\"/></SVG></p>"),
         {svg + " preserveAspectRatio=\"none\" viewBox=\"0 0 2 2\"><linearGradient gradientUnits=\"userSpaceOnUse\"",
          "<foreignObject><p xmlns=\"http://www.w3.org/1999/xhtml\" class=\"x\">in</p></foreignObject><rect fill=\"url(#g)\""},
         {"viewbox", "VIEWBOX", "lineargradient"}},
        {"MathML in an HTML page", "formula.html",
         pageWithBody("<p>Let <math alttext=\"x squared\"><msup><mi>x</mi><mn>2</mn></msup></math> be.</p>"
                      "<math display=\"block\"><mi>y</mi><mo>=</mo><mn>1</mn></math>"),
         {"<p>Let " + formula + " alttext=\"x squared\"><msup><mi>x</mi><mn>2</mn></msup></math></ops:case>"
          "<ops:default><span>x squared</span></ops:default></ops:switch> be.</p>",
          "<mi>y</mi><mo>=</mo><mn>1</mn></math></ops:case><ops:default><div>y = 1</div></ops:default></ops:switch>"},
         {}},
        {"MathML and SVG in an XHTML page", "formula.xhtml",
         "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>F</title>"
         "</head><body><p><m:math xmlns:m=\"http://www.w3.org/1998/Math/MathML\"><m:semantics><m:mi>x</m:mi>"
         "<m:annotation encoding=\"application/x-tex\">x</m:annotation></m:semantics></m:math> and <svg "
         "xmlns=\"http://www.w3.org/2000/svg\" xmlns:l=\"http://www.w3.org/1999/xlink\" viewBox=\"0 0 1 1\">"
         "<linearGradient id=\"g\"/><use l:href=\"#g\"/></svg></p></body></html>",
         {formula + "><semantics><mi>x</mi><annotation encoding=\"application/x-tex\">x</annotation></semantics>"
                    "</math></ops:case><ops:default><span>x</span></ops:default></ops:switch> and ",
          svg + " viewBox=\"0 0 1 1\"><linearGradient id=\"g\"/><use xmlns:xlink=\"http://www.w3.org/1999/xlink\" xlink:href=\"#g\"/>"},
         {"<m:", "\n    <mi>"}},
        {"a table head with bare rows, noscript, a title after the page", "table.html",
         "<html><head><title>T</title></head><body><table><thead><tr><th>h</th></tr></thead><tr><td>a</td></tr>"
         "</table><noscript><p>No scripts here.</p></noscript></body></html><title>Second</title>",
         {"</thead>", "<tbody>", "<p>No scripts here.</p>"},
         {"Second", "noscript"}},
        // Style sheets keep their text, and the rules the cleaning makes keep theirs.
        {"nested styled spans keep both rules, quoted font names and all",
         "spans.html",
         headAndBody("", "<p><span style=\"font-family: &quot;Times New Roman&quot;; font-weight: bold\">"
                      "<span style=\"font-size: 20pt\">big bold</span></span></p>"),
         {"{font-family: \"Times New Roman\"; font-weight: bold}", "{font-size: 20pt}", "big bold</span></span>"},
         {"{Times New Roman"}},
        {"nested divs keep their classes apart, for the rules that name one inside the other",
         "divs.html",
         headAndBody("<style type=\"text/css\">.a .b { color: red }</style>",
                  "<div class=\"a\"><div class=\"b\">x</div></div>"),
         {"<div class=\"a\">", "<div class=\"b\">"},
         {"class=\"a b\""}},
        {"a style sheet holding the end of a CDATA section",
         "content.html",
         headAndBody("<style>p::before { content: \"]]>\" } div > p { color: blue }</style>", "<p>x</p>"),
         {"<![CDATA[p::before { content: \"]]]]><![CDATA[>\" } div > p { color: blue }]]>", "<p>x</p>"},
         {}},
        {"a style sheet closing a section it never opened",
         "close.html",
         headAndBody("<style>/*![CDATA[*/ p { color: red } /*]]>*/</style>", "<p>x</p>"),
         {"p { color: red }", "<p>x</p>"},
         {}},
        {"a script holding the end of a CDATA section costs no more than the script",
         "script.html",
         headAndBody("", "<p>before</p><script>if (a[b[0]]>1) x();</script><p>after</p>"),
         {"<p>before</p>", "<p>after</p>"},
         {"<script"}},
        {"an empty script before a style sheet, as the head of a Sphinx page has them",
         "sphinx.html",
         headAndBody("<script src=\"a.js\"></script><style>@media screen { table { width: 100% } }</style>", "<p>text</p>"),
         {"<p>text</p>", "@media screen { table { width: 100% } }"},
         {"<script"}},
        {"a style sheet whose references were rewritten keeps its text unescaped",
         "rewritten.html",
         headAndBody("<style>div > p { background: url(small.png) } /* a < b */\n<!-- p { color: green } --></style>",
                  "<div><p>x</p></div>"),
         {"div > p { background: url(\"../Images/secimage.png\") } /* a < b */", "<!-- p { color: green } -->"},
         {"&gt;", "&lt;"}},
        // Every name HTML knows, in an HTML page and in an XHTML page whose document type declares them.
        {"in an HTML page's text and attributes",
         "page.html",
         headAndBody("", "<p title=\"&NotEqual;\">&check; &Longleftrightarrow; &NotEqualTilde; &LT;b&GT; &lang; "
                      "&bogus; &amp;check;</p>"),
         {"title=\"\u2260\"", "\u2713 \u27FA \u2242\u0338 &lt;b&gt; \u27E8 &amp;bogus; &amp;check;</p>"},
         {}},
        {"in an XHTML page with MathML, whose document type declares them",
         "math.xhtml", math,
         {"\u203E", "\u2713 \u00E9</p>"},
         {"<mo/>"}},
        // A page may hold no forms; what their controls show stays, with the class that styles or hides it.
        {"an input's value is its text, set apart from what touches its box",
         "input.html",
         headAndBody("", "<p>Type<input value=\"r := binary(22/7)\">then</p><input type=\"text\" value=\"in the body\">"),
         {"<p>Type r := binary(22/7) then</p>", "in the body"},
         {"<input", "value="}},
        {"a button keeps the class that styles or hides it",
         "button.html",
         headAndBody("<style type=\"text/css\">.lang-toggle { display: none }</style>",
                  "<p><button class=\"lang-toggle\" onclick=\"go()\">Toggle</button> text</p>"
                  "<div><button class=\"tab\">All</button><button class=\"tab\">Static</button></div>"),
         {"<span class=\"lang-toggle\">Toggle</span> text", "<span class=\"tab\">All</span> <span class=\"tab\">Static</span>"},
         {"<button", "onclick"}},
        {"text that names the cleaning's stand-in for buttons stays as written",
         "standin.html",
         headAndBody("", "<p class=\"epub-plugin-button\">epub-plugin-button</p><p><button>Go</button></p>"),
         {"<p class=\"epub-plugin-button\">epub-plugin-button</p>", "Go"},
         {}},
        {"choices, text areas and controls without text",
         "controls.html",
         headAndBody("", "<p><select id=\"s\"><option>one</option><option selected>two</option></select>"
                      "<textarea class=\"t\">\nline 1\n  line 2</textarea><input type=\"hidden\" value=\"h\">"
                      "<input type=\"password\" value=\"p\"><input type=\"checkbox\" class=\"c\"></p>"),
         {"<span id=\"s\">two</span>", "<span class=\"t\" style=\"white-space: pre-wrap\">line 1\r\n  line 2</span>",
          "<span class=\"c\"/>"},
         {">one<", ">h<", ">p<", "<select", "<textarea"}},
        {"the parts of a form keep their content, classes and ids",
         "form.html",
         headAndBody("", "<form class=\"search\" action=\"s.html\"><fieldset id=\"f\"><legend>Find</legend>"
                      "<p><label class=\"l\" for=\"q\">Words</label></p></fieldset></form>"),
         {"<div class=\"search\">", "<div id=\"f\">", "<div>Find</div>", "<p><span class=\"l\">Words</span></p>"},
         {"<form", "<fieldset", "<label", "action="}},
        // HTML drops the line break after a pre's start tag; XML keeps it.
        {"an HTML page drops the line break after the start tag",
         "listing.html", headAndBody("", listings),
         {"<pre>SELECT 1;</pre>", "<pre>\r\nafter a blank line</pre>", "<pre>at once</pre>"},
         {}},
        {"so does an XHTML page in an .html file",
         "xhtml.html", xhtml,
         {"<pre>SELECT 1;</pre>", "<pre>\r\nafter a blank line</pre>", "<pre>at once</pre>"},
         {}},
        {"a page read as XML keeps it",
         "listing.xhtml", xhtml,
         {"<pre>\r\nSELECT 1;</pre>", "<pre>\r\n\r\nafter a blank line</pre>", "<pre>at once</pre>"},
         {}},
        {"a document type with an internal subset, which browsers do not read", "subset.html",
         "<!DOCTYPE html [<!ENTITY e \"the harbour\">]><html><head><title>D</title></head><body><p>&e;</p></body></html>",
         {"]&gt;", "&amp;e;"},
         {"ENTITY", "the harbour"}},
    });
}

}  // namespace
