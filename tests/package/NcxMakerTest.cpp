/*
 * Checks the NCX table of contents written for a book, mostly by comparing exact text. A test
 * fills the fixture's book with metadata and pages, then ncx() runs the maker into the test's own
 * folder and hands back the file with LF line ends. navMap() cuts out the list of points and
 * point() builds the expected text of one, so a test states only number, label and target. The
 * book has to be complete before ncx() is called, since the call writes it as it stands.
 */
#include <gtest/gtest.h>

#include "PackageTestHelpers.h"
#include "support/Throws.h"
#include "core/epubExceptions.h"

namespace {

using packagetest::count;

// The navMap element of a document, start and end tags included.
std::string navMap(const std::string& doc) {
    const size_t from = doc.find("<navMap>");
    // The 9 is the length of the navMap end tag, which find() leaves out. A document without a
    // navMap makes substr() throw std::out_of_range, so the test fails here and not with a
    // misleading comparison.
    return doc.substr(from, doc.find("</navMap>") + 9 - from);
}

// Label and target go in as given, so callers pass them already escaped, such as "Two &amp; more"
// or "my%20page.xhtml".
std::string point(int number, const std::string& label, const std::string& src) {
    const std::string n = std::to_string(number);
    return "<navPoint id=\"navPoint-" + n + "\" playOrder=\"" + n + "\">\n<navLabel>\n<text>" + label +
           "</text>\n</navLabel>\n<content src=\"" + src + "\"/>\n</navPoint>\n";
}

class NcxMakerTest : public packagetest::PackageTest {};

TEST_F(NcxMakerTest, EmptyBookHasTheFallbackPointToEmpty) {
    EXPECT_EQ(ncx(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!DOCTYPE ncx PUBLIC \"-//NISO//DTD ncx 2005-1//EN\"\n"
              "   \"http://www.daisy.org/z3986/2005/ncx-2005-1.dtd\">\n"
              "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\">\n"
              "<head>\n"
              "<meta name=\"dtb:uid\" content=\"urn:uuid:" + id() + "\"/>\n"
              "<meta name=\"dtb:depth\" content=\"1\"/>\n"
              "<meta name=\"dtb:totalPageCount\" content=\"0\"/>\n"
              "<meta name=\"dtb:maxPageNumber\" content=\"0\"/>\n"
              "</head>\n"
              "<docTitle>\n<text>UNKNOWN</text>\n</docTitle>\n"
              "<navMap>\n" + point(1, "Page", "empty") + "</navMap>\n"
              "</ncx>");
}

// Two pages, neither with a document, still give one point and not two. The file is added before
// the page, yet the point leads to Part.xhtml.
TEST_F(NcxMakerTest, PagesWithoutDocumentsFallBackToTheFirstPage) {
    book->folder().addResource(sourceFile("my page.xhtml"));
    book->addPage();
    EXPECT_EQ(navMap(ncx()), "<navMap>\n" + point(1, "Page", "Text/Part.xhtml") + "</navMap>");
}

TEST_F(NcxMakerTest, TitleTextJoinsTitlesWithSemicolons) {
    // A semicolon follows every title, the last one too, so the escaped "&gt;" is followed by a
    // second semicolon. The literal with \x02 is split because a hex escape would take the b as
    // another digit.
    const std::vector<std::pair<std::vector<std::u16string>, std::string>> cases = {
        {{u"Alice"}, "Alice;"},
        {{u"A", u"B"}, "A;B;"},
        {{u"Tom & <Jerry>"}, "Tom &amp; &lt;Jerry&gt;;"},
        {{u"a\x02" u"b"}, "ab;"},
    };
    for (const auto& [titles, text] : cases) {
        book = std::make_shared<epub::epubBook>();
        for (const auto& title : titles) meta(u"title", title);
        EXPECT_EQ(count(ncx(), "<docTitle>\n<text>" + text + "</text>\n</docTitle>"), 1u) << text;
    }
}

TEST_F(NcxMakerTest, UidIsTheTextOfThePackagesBookId) {
    meta(u"CustomId", u"isbn:\"1\" & <2>");
    meta(u"customid", u"second");
    EXPECT_EQ(count(ncx(), "<meta name=\"dtb:uid\" content=\"isbn:&quot;1&quot; &amp; &lt;2&gt;\"/>"), 1u);
}

TEST_F(NcxMakerTest, OnePointPerHeadingNumberedInPageThenDocumentOrder) {
    // A heading's title attribute wins over its text, and text inside inline elements is joined,
    // so "Fi" and "ve" give "Five".
    packagetest::addPage(*book, "<h1>One</h1><h2 title=\"Two &amp; more\">long</h2><h3>Three</h3>");
    packagetest::addPage(*book, "<p>no headings</p>", "Intro");
    packagetest::addPage(*book, "<h1>Four</h1><h2>Fi<i>ve</i></h2>");
    auto spaced = std::dynamic_pointer_cast<epub::epubHtmlResource>(
        book->folder().addResource(sourceFile("my page.xhtml")));
    spaced->setDocument(packagetest::xmlDocument("<html><body><p/></body></html>"));
    // Point numbers and chapter ids run apart: the page with no headings uses up point 4 but no
    // id, so "Four" is point 5 with chapter_Id_4. A page without headings is labelled by its
    // title, or "Page" when it has none.
    EXPECT_EQ(navMap(ncx()), "<navMap>\n" +
                                 point(1, "One", "Text/Part.xhtml#chapter_Id_1") +
                                 point(2, "Two &amp; more", "Text/Part.xhtml#chapter_Id_2") +
                                 point(3, "Three", "Text/Part.xhtml#chapter_Id_3") +
                                 point(4, "Intro", "Text/Part00002.xhtml") +
                                 point(5, "Four", "Text/Part00003.xhtml#chapter_Id_4") +
                                 point(6, "Five", "Text/Part00003.xhtml#chapter_Id_5") +
                                 point(7, "Page", "Text/my%20page.xhtml") + "</navMap>");
}

TEST_F(NcxMakerTest, UnwritablePathRaisesWithThePath) {
    const std::u16string path = platform::fromUtf8(workDir() + "/missing/toc.ncx");
    epub::epubNCXmaker maker(book, path);
    EXPECT_TRUE(testsupport::throwsWith<epub::epubCantWriteFile>([&] { maker.make(); }, platform::toUtf8(path)));
    EXPECT_FALSE(testsupport::exists(workDir() + "/missing"));
}

// An EPUB 3 book's NCX lists the same headings nested as its navigation document does, says how
// deep it goes, and names no document type (a package 3.0 book may not); the cover page is in
// neither version's table.
TEST_F(NcxMakerTest, Epub3TableIsNestedByLevel) {
    meta(u"EPUBVersion", u"3");
    packagetest::addPage(*book, "<h1>One</h1><h3>Two</h3><h2>Three</h2>");
    packagetest::addPage(*book, "<h1>Four</h1>");
    const std::string doc = ncx();
    EXPECT_EQ(doc.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ncx xmlns=", 0), 0u) << doc;
    EXPECT_EQ(count(doc, "DOCTYPE"), 0u);
    EXPECT_EQ(count(doc, "<meta name=\"dtb:depth\" content=\"2\"/>"), 1u) << doc;
    // Drops the end tag of a point so that child points can follow; the caller adds the tag after
    // the last child.
    const auto open = [](int n, const std::string& label, const std::string& src) {
        const std::string whole = point(n, label, src);
        return whole.substr(0, whole.rfind("</navPoint>"));
    };
    // The h3 and the h2 both become direct children of "One": the skipped level adds no depth,
    // which is why the depth above is 2 and not 3.
    EXPECT_EQ(navMap(doc), "<navMap>\n" + open(1, "One", "Text/Part.xhtml#chapter_Id_1") +
                               point(2, "Two", "Text/Part.xhtml#chapter_Id_2") +
                               point(3, "Three", "Text/Part.xhtml#chapter_Id_3") + "</navPoint>\n" +
                               point(4, "Four", "Text/Part00002.xhtml#chapter_Id_4") + "</navMap>");
}

}  // namespace
