#include <gtest/gtest.h>

#include "PackageTestHelpers.h"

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

}  // namespace
