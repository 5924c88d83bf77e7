#include <gtest/gtest.h>

#include "PackageTestHelpers.h"
#include "package/epubNavMaker.h"
#include "support/SavedResources.h"

namespace {

// The golden files are stored with LF line ends and "@BOOK_ID@" for the book's identifier.
std::string golden(const std::string& name, const std::string& bookId) {
    std::string text = testsupport::readFile(std::string(EPUB_SOURCE_DIR) + "/tests/package/golden/" + name);
    for (size_t pos; (pos = text.find("@BOOK_ID@")) != std::string::npos;) text.replace(pos, 9, bookId);
    return packagetest::crlf(text);
}

class GoldenTest : public packagetest::PackageTest {};

// The metadata of content.opf follows the calls: each key where it was first set, the defaults
// the calls left (Publisher, Language) after them.
TEST_F(GoldenTest, SmallBookGivesTheGoldenPackageDocuments) {
    meta(u"Title", u"A Small Book");
    meta(u"Author", u"Ann Smith");
    meta(u"author", u"Bob Jones");
    meta(u"ISBN", u"978-3-16-148410-0");
    meta(u"date of creation", u"2021-03-15");
    meta(u"CustomID", u"ABC-123");
    book->folder().addResource(platform::fromUtf8(packagetest::fixture("small.jpg")));
    packagetest::addPage(*book, "<h1>Chapter 1</h1><p>Text</p><h2>Section 1.1</h2>", "One");
    packagetest::addPage(*book, "<h1>Tom &amp; Jerry</h1>", "Two");

    const std::string ncxPath = workDir() + "/toc.ncx", opfPath = workDir() + "/content.opf";
    epub::epubNCXmaker(book, platform::fromUtf8(ncxPath)).make();
    epub::epubOPFmaker(book, platform::fromUtf8(opfPath)).make();

    EXPECT_EQ(testsupport::readFile(opfPath), golden("content.opf", id()));
    EXPECT_EQ(testsupport::readFile(ncxPath), golden("toc.ncx", id()));
}

// The same book as EPUB 3, with a cover and a formula: the package document, the navigation
// document and the NCX, written as the export writes them (the pages saved before the package).
TEST_F(GoldenTest, SmallEpub3BookGivesTheGoldenPackageDocuments) {
    const testsupport::ScopedEnvironment epoch("SOURCE_DATE_EPOCH", "1700000000");
    meta(u"EPUBVersion", u"3");
    meta(u"Title", u"A Small Book");
    meta(u"Author", u"Ann Smith");
    meta(u"author", u"Bob Jones");
    meta(u"ISBN", u"978-3-16-148410-0");
    meta(u"date of creation", u"2021-03-15");
    meta(u"Series", u"Small Books");
    meta(u"CustomID", u"ABC-123");
    meta(u"Cover", platform::fromUtf8(packagetest::fixture("small.jpg")));
    packagetest::addPage(*book, "<h1>Chapter 1</h1><p>Text</p><h3>Section 1.0.1</h3><h2>Section 1.1</h2>", "One");
    packagetest::addPage(*book, "<h1>Tom &amp; Jerry</h1><p><math xmlns=\"http://www.w3.org/1998/Math/MathML\">"
                                "<mi>x</mi></math></p>", "Two");
    book->placeCover();

    const std::string ncxPath = workDir() + "/toc.ncx", opfPath = workDir() + "/content.opf",
                      navPath = workDir() + "/nav.xhtml";
    epub::epubNCXmaker ncx(book, platform::fromUtf8(ncxPath));
    ncx.make();
    // As the exporter does: the headings point into the pages' documents, which saving replaces.
    epub::epubNavMaker(book, platform::fromUtf8(navPath), ncx.contents()).make();
    testsupport::saveResources(*book);
    epub::epubOPFmaker(book, platform::fromUtf8(opfPath)).make();

    EXPECT_EQ(testsupport::readFile(opfPath), golden("content3.opf", id()));
    EXPECT_EQ(testsupport::readFile(navPath), golden("nav.xhtml", id()));
    EXPECT_EQ(testsupport::readFile(ncxPath), golden("toc3.ncx", id()));
}

}  // namespace
