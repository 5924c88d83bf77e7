// Book comparison through the tools' own interface: package documents beyond what is parsed.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "ZipFixtures.h"
#include "tools/EPubComparison.h"
#include "tools/PackageDocument.h"

using namespace toolstest;

namespace {

using Book = std::vector<ZipEntry>;

class BookComparisonTest : public testsupport::PrivateTempTest {
protected:
    // Writes both books anew on each call, so even a book compared with itself is read from two
    // separate files. Whatever the outcome, the comparison must leave nothing in the temporary
    // directory.
    epub::ComparisonResult compare(const Book& one, const Book& two) {
        writeZip(first, one);
        writeZip(second, two);
        epub::ComparisonResult result = epub::CompareEPubBooks(first, second);
        EXPECT_TRUE(tempEntries().empty());
        return result;
    }
    std::string first = workDir() + "/first.epub";
    std::string second = workDir() + "/second.epub";
};

// Package documents too large to read whole are equal when their bytes are, and otherwise
// cannot be compared; too many tags to parse, they are compared byte for byte.
TEST_F(BookComparisonTest, PackageDocumentsBeyondTheLimits) {
    const std::string uuid = "0b7c3f6e-2d57-4c4f-9a8b-5e1d2c3b4a59";
    Book large = sampleBook(uuid);
    std::string& opf = findEntry(large, "OEBPS/content.opf")->content;
    // Spaces between elements keep the document well-formed, so its size is the one obstacle. The
    // padding alone has the length of the limit, and the original text takes it beyond.
    opf.insert(opf.find("</metadata>"), std::string(epub::kPackageDocumentLimit, ' '));
    Book largeOther = large;
    findEntry(largeOther, "OEBPS/content.opf")->content.back() = '\n';
    // One more space at the end makes the bytes differ without changing what the XML means.
    findEntry(largeOther, "OEBPS/content.opf")->content += ' ';

    Book many = sampleBook(uuid);
    // This reference into `many` is used again at the end to work out the expected position, so
    // `many` must not be changed or resized after this.
    std::string& ncx = findEntry(many, "OEBPS/toc.ncx")->content;
    std::string tags;
    // The added elements alone reach the limit, and the NCX's own tags exceed it.
    for (std::size_t i = 0; i < epub::kPackageTagLimit; ++i) tags += "<x/>";
    ncx.insert(ncx.find("</navMap>"), tags);
    Book manyOther = many;
    std::string& otherNcx = findEntry(manyOther, "OEBPS/toc.ncx")->content;
    // Renames the last added element from x to y. The length stays the same and the XML
    // well-formed, so the comparison must report a byte position, not a length.
    otherNcx[otherNcx.rfind("<x/>") + 1] = 'y';

    EXPECT_EQ(epub::ComparisonOutcome::Equal, compare(large, large).outcome);
    const epub::ComparisonResult tooLarge = compare(large, largeOther);
    EXPECT_EQ(epub::ComparisonOutcome::Failed, tooLarge.outcome);
    // Failed, unlike Different, means that no verdict was possible. Both documents are too large
    // here, and the message names the first book.
    EXPECT_EQ("Can't compare OEBPS/content.opf as XML: larger than 16 MB in " + first +
                  ", and the bytes differ",
              tooLarge.message);

    EXPECT_EQ(epub::ComparisonOutcome::Equal, compare(many, many).outcome);
    const epub::ComparisonResult tooMany = compare(many, manyOther);
    EXPECT_EQ(epub::ComparisonOutcome::Different, tooMany.outcome);
    // The differing byte is the element's name, one behind its "<", hence the + 1. Both files have
    // too many tags, and file1 is the one reported.
    EXPECT_EQ("Files OEBPS/toc.ncx not equal: Can't parse XML in file1, compared byte for byte: "
              "Difference in byte " + std::to_string(ncx.rfind("<x/>") + 1),
              tooMany.message);
}

}  // namespace
