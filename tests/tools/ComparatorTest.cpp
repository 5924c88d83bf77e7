/*
 * Runs the byte, package document and NCX comparators on pairs of texts held in memory. Each test
 * is a table of cases that goes through outcome(), which reduces a ComparisonResult to its
 * message, with an empty one for equal. The two XML comparators mask generated values before they
 * compare, and fall back to comparing bytes when a side cannot be parsed. The tables therefore pin
 * down both what is masked and what must still count as a difference.
 */
#include <gtest/gtest.h>

#include <memory>

#include "tools/CBinaryComparator.h"
#include "tools/CEPubContentOpfComarator.h"
#include "tools/CEPubTocNcxComarator.h"
#include "tools/PackageDocument.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// "" when equal, else the comparator's reason; a comparator finds a difference or none.
std::string outcome(const CComparator& comparator, const std::string& first,
                    const std::string& second) {
    // The two checks hold for each case of each table: comparators called directly never report
    // Failed, and a message is present exactly when the inputs differ. Without the second, an
    // empty message could hide a difference.
    const epub::ComparisonResult result = comparator.Compare(bytesOf(first), bytesOf(second));
    EXPECT_NE(result.outcome, epub::ComparisonOutcome::Failed);
    EXPECT_EQ(result.isEqual(), result.message.empty()) << result.message;
    return result.message;
}

// One row of a table. `expected` is the whole message, compared exactly, and is empty where the
// two texts count as equal.
struct Case {
    const char* label;
    std::string first;
    std::string second;
    std::string expected;
};

TEST(BinaryComparator, ReportsLengthOrFirstDifferingByte) {
    // Positions count from 0, so "abc" and "abd" differ in byte 2, and the first of several
    // differences is the one reported. The strings with an embedded NUL are given their length of
    // 3, because a plain literal would end at the NUL and the two would look alike.
    const Case cases[] = {
        {"equal", "abc", "abc", ""},
        {"both empty", "", "", ""},
        {"last byte", "abc", "abd", "Difference in byte 2"},
        {"first byte", "xbc", "abc", "Difference in byte 0"},
        {"first of several", "abcdefgh", "abXdeXgh", "Difference in byte 2"},
        {"longer second", "abc", "abcd", "Files have different lengths"},
        {"empty first", "", "a", "Files have different lengths"},
        {"embedded NUL", std::string("a\0b", 3), std::string("a\0c", 3), "Difference in byte 2"},
    };
    const CBinaryComparator comparator;
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, outcome(comparator, c.first, c.second)) << c.label;
}

// Wraps the given identifier markup in a minimal package document. `identifiers` is inserted as it
// is, so a case can pass several elements, a meta or malformed content. Two results differ solely
// in what the arguments differ in.
std::string opf(const std::string& identifiers, const std::string& date = "2024-01-01") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<package xmlns=\"http://www.idpf.org/2007/opf\" unique-identifier=\"BookId\" "
           "version=\"2.0\">\n"
           "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">" +
           identifiers + "<dc:date>" + date + "</dc:date></metadata>\n<manifest/>\n</package>\n";
}

// The identifier in the form that gets masked: a dc:identifier whose text begins with urn:uuid:.
std::string uuidId(const std::string& uuid) {
    return "<dc:identifier id=\"BookId\">urn:uuid:" + uuid + "</dc:identifier>";
}

// `depth` elements, each inside the one before.
std::string nested(std::size_t depth, const std::string& name) {
    // Depth 2 and name "x" give "<x><x></x></x>", so the text has twice as many tags as levels.
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) text += "<" + name + ">";
    for (std::size_t i = 0; i < depth; ++i) text += "</" + name + ">";
    return text;
}

// Checks the limits of the masking from both sides: a dc:identifier with a uuid and the
// dcterms:modified time may differ, while an ISBN, another date, an unprefixed identifier or a
// uuid behind a comment may not.
TEST(ContentOpfComarator, MasksGeneratedIdentifiersOnly) {
    const std::string a = "0b7c3f6e-2d57-4c4f-9a8b-5e1d2c3b4a59";
    const std::string b = "9f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9";
    // An identifier or a modified time found in one book alone still counts as a difference, since
    // masking replaces a value but does not add the element. In the fallback cases the length is
    // checked before the bytes: "not xml at all <" already differs in byte 0 but is reported for
    // its length. "<a>" and "<b>" are equally long and differ in byte 1. Nesting kPackageTagLimit
    // / 2 + 1 levels gives more tags than the limit, counting opening and closing ones.
    const Case cases[] = {
        {"only the uuid differs", opf(uuidId(a)), opf(uuidId(b)), ""},
        {"uuid and date differ", opf(uuidId(a)), opf(uuidId(b), "2025-02-02"), "Different XML"},
        {"isbn is not masked", opf("<dc:identifier>urn:isbn:978-3-16-148410-0</dc:identifier>"),
         opf("<dc:identifier>urn:isbn:978-3-16-148410-1</dc:identifier>"), "Different XML"},
        {"uuid in one book only", opf(uuidId(a)),
         opf("<dc:identifier id=\"BookId\">custom</dc:identifier>"), "Different XML"},
        {"second uuid identifier masked too", opf(uuidId(a) + uuidId(b)),
         opf(uuidId(b) + uuidId(a)), ""},
        {"prefix must be dc:", opf("<identifier>urn:uuid:" + a + "</identifier>"),
         opf("<identifier>urn:uuid:" + b + "</identifier>"), "Different XML"},
        {"first child not text", opf("<dc:identifier><!--x-->urn:uuid:" + a + "</dc:identifier>"),
         opf("<dc:identifier><!--x-->urn:uuid:" + b + "</dc:identifier>"), "Different XML"},
        {"attribute quotes do not count",
         "<package version='2.0'><metadata><dc:identifier id='BookId'>urn:uuid:" + a +
             "</dc:identifier></metadata></package>",
         "<package version=\"2.0\"><metadata><dc:identifier id=\"BookId\">urn:uuid:" + b +
             "</dc:identifier></metadata></package>",
         ""},
        // The time an EPUB 3 package was made differs between two builds of one script.
        {"only the modified time differs",
         opf(uuidId(a) + "<meta property=\"dcterms:modified\">2024-01-01T00:00:00Z</meta>"),
         opf(uuidId(b) + "<meta property=\"dcterms:modified\">2025-02-02T10:00:00Z</meta>"), ""},
        {"other dates are compared",
         opf(uuidId(a) + "<meta property=\"dcterms:created\">2024-01-01</meta>"),
         opf(uuidId(a) + "<meta property=\"dcterms:created\">2025-02-02</meta>"), "Different XML"},
        {"modified time in one book only", opf(uuidId(a) + "<meta property=\"dcterms:modified\">x</meta>"),
         opf(uuidId(a)), "Different XML"},
        {"attribute order counts", "<package a=\"1\" b=\"2\"/>", "<package b=\"2\" a=\"1\"/>",
         "Different XML"},
        {"comments count", "<package/><!--one-->", "<package/><!--two-->", "Different XML"},
        // What the parser cannot read is compared byte for byte, and equal bytes are equal.
        {"first empty", "", opf(uuidId(a)),
         "Can't parse XML in file1, compared byte for byte: Files have different lengths"},
        {"first not XML", "not xml at all <", opf(uuidId(a)),
         "Can't parse XML in file1, compared byte for byte: Files have different lengths"},
        {"second not well-formed", opf(uuidId(a)), "<package><metadata></package>",
         "Can't parse XML in file2, compared byte for byte: Files have different lengths"},
        {"both broken names file1", "<a>", "<b>",
         "Can't parse XML in file1, compared byte for byte: Difference in byte 1"},
        {"both broken alike", "<a>", "<a>", ""},
        {"deeper than the parser reads, alike", nested(150, "x"), nested(150, "x"), ""},
        {"deeper than the parser reads, different", nested(150, "x"), nested(150, "y"),
         "Can't parse XML in file1, compared byte for byte: Difference in byte 1"},
        {"more tags than the limit, alike", nested(epub::kPackageTagLimit / 2 + 1, "x"),
         nested(epub::kPackageTagLimit / 2 + 1, "x"), ""},
    };
    // One const comparator serves the whole table, so a case must come out the same whatever was
    // compared before it.
    const epub::CEPubContentOpfComarator comparator;
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, outcome(comparator, c.first, c.second)) << c.label;
}

// Puts `uidMeta` first in the head, before a fixed dtb:depth meta. An empty string gives an NCX
// without a uid, and any other meta can be passed in its place.
std::string ncx(const std::string& uidMeta, const std::string& label = "Chapter one") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\"><head>" +
           uidMeta +
           "<meta name=\"dtb:depth\" content=\"1\"/></head><navMap><navPoint id=\"n1\" "
           "playOrder=\"1\">"
           "<navLabel><text>" +
           label +
           "</text></navLabel><content src=\"Text/Part.xhtml\"/></navPoint>"
           "</navMap></ncx>\n";
}

// Within the head, the content of the meta named dtb:uid may differ. Other metas, those without a
// name and the navigation labels are compared as they stand.
TEST(TocNcxComarator, MasksTheUidMetaOnly) {
    const std::string uidA = "<meta name=\"dtb:uid\" content=\"urn:uuid:0b7c3f6e\"/>";
    const std::string uidB = "<meta name=\"dtb:uid\" content=\"urn:uuid:9f1e2d3c\"/>";
    // A uid meta without a content attribute equals one that has it, because masking sets the
    // attribute whether or not it was there. The meta element itself is not supplied, so having it
    // in one book alone is a difference. In the dtb:depth case the fixed meta with content 1 is
    // the same on both sides, and the 2 against 3 decides.
    const Case cases[] = {
        {"only the uid differs", ncx(uidA), ncx(uidB), ""},
        {"navigation label differs", ncx(uidA), ncx(uidB, "Chapter two"), "Different XML"},
        {"missing content is added", ncx("<meta name=\"dtb:uid\"/>"), ncx(uidB), ""},
        {"uid meta in one book only", ncx(uidA), ncx(""), "Different XML"},
        {"other meta compared", ncx("<meta name=\"dtb:depth\" content=\"2\"/>"),
         ncx("<meta name=\"dtb:depth\" content=\"3\"/>"), "Different XML"},
        {"meta without name compared", ncx("<meta content=\"a\"/>"), ncx("<meta content=\"b\"/>"),
         "Different XML"},
        {"second not XML", ncx(uidA), "<ncx",
         "Can't parse XML in file2, compared byte for byte: Files have different lengths"},
    };
    const epub::CEPubTocNcxComarator comparator;
    // The label goes into the failure output, since the loop runs all cases under one test name.
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, outcome(comparator, c.first, c.second)) << c.label;
}

}  // namespace
