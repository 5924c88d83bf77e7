// The accessibility metadata of the package: what each kind of book claims, only where true,
// and what the script's values change.
#include <gtest/gtest.h>

#include <functional>

#include "PackageTestHelpers.h"
#include "package/BookAccessibility.h"

namespace {

using Entries = std::vector<std::string>;  // "name=value", in the order written

// GIF bytes of one-pixel frames.
std::string gif(int frames) {
    using std::string_literals::operator""s;
    // The s suffix keeps the zero bytes: a plain literal turned into a string would end at the
    // first of them.
    std::string bytes = "GIF89a\1\0\1\0\x80\0\0"s + "\0\0\0\xFF\xFF\xFF"s;
    // Each round appends one whole frame, so gif(1) is a still picture and gif(2) the smallest
    // animated one.
    for (int i = 0; i < frames; ++i) bytes += "\x2C\0\0\0\0\1\0\1\0\0"s + "\x02\x02\x44\x01\0"s;
    return bytes + "\x3B";
}

class BookAccessibilityTest : public packagetest::PackageTest {
protected:
    // Builds a new BookAccessibility at each call, so the result reflects the pages, resources and
    // metadata the book has at that moment. The order is kept, as the tests compare whole lists
    // and positions.
    Entries entries() {
        Entries written;
        for (const auto& entry : epub::BookAccessibility(*book).entries())
            written.push_back(platform::toUtf8(entry.name + u"=" + entry.value));
        return written;
    }
};

// Each row builds a book and gives its complete list, so an entry too many fails as surely as a
// missing one. The access modes follow from what the pages hold; text alone suffices only if no
// picture lacks an alternative. A book of a single described picture has no textual mode, yet text
// still suffices for it through the alternative.
TEST_F(BookAccessibilityTest, ClaimsWhatTheBookHolds) {
    // Ends the summary of the rows without animation; the animated row must not make this promise,
    // so it spells out its own ending.
    const std::string summaryEnd = "Nothing in it flashes, moves or makes a sound.";
    // The pages are added by a function rather than while the table is built, because the loop
    // replaces the book before each row. Capturing this makes the function use the book current at
    // the time of the call.
    const struct {
        const char* name;
        std::function<void()> make;
        Entries expected;
    } cases[] = {
        {"text with headings",
         [this] { packagetest::addPage(*book, "<h1>One</h1><p>Text</p>"); },
         {"schema:accessMode=textual", "schema:accessModeSufficient=textual",
          "schema:accessibilityFeature=tableOfContents", "schema:accessibilityFeature=structuralNavigation",
          "schema:accessibilityHazard=none",
          "schema:accessibilitySummary=A table of contents and headings lead through the text. Its pages show "
          "no pictures. " + summaryEnd}},
        {"text and pictures, every one described",
         [this] {
             // An img counts as described through its alt and an inline svg through its title, one
             // on each page, which makes the two pictures of the summary.
             packagetest::addPage(*book, "<p>Text <img src=\"a.png\" alt=\"A map\"/></p>");
             packagetest::addPage(*book, "<div><svg xmlns=\"http://www.w3.org/2000/svg\"><title>Dot</title></svg></div>");
         },
         {"schema:accessMode=textual", "schema:accessMode=visual", "schema:accessModeSufficient=textual,visual",
          "schema:accessModeSufficient=textual", "schema:accessibilityFeature=tableOfContents",
          "schema:accessibilityFeature=alternativeText", "schema:accessibilityHazard=none",
          "schema:accessibilitySummary=A table of contents leads to every page. Each of the 2 pictures on its "
          "pages has a text alternative. " + summaryEnd}},
        // A blank alt, or none, describes nothing: no alternative text is claimed, and text
        // alone does not carry the book.
        {"pictures without a text alternative",
         [this] {
             // Of the three pictures one has a blank alt, one has none and one is described, hence
             // "2 pictures of the 3". A single undescribed picture would be enough to drop both
             // alternativeText and textual as a sufficient mode of its own.
             packagetest::addPage(*book, "<h2>Maps</h2><p><img src=\"a.png\" alt=\" \"/><img src=\"b.png\"/>"
                                           "<img src=\"c.png\" alt=\"C\"/></p>");
         },
         {"schema:accessMode=textual", "schema:accessMode=visual", "schema:accessModeSufficient=textual,visual",
          "schema:accessibilityFeature=tableOfContents", "schema:accessibilityFeature=structuralNavigation",
          "schema:accessibilityHazard=none",
          "schema:accessibilitySummary=A table of contents and headings lead through the text. 2 pictures of "
          "the 3 on its pages have no text alternative. " + summaryEnd}},
        {"a picture alone, with its title as its text",
         [this] { packagetest::addPage(*book, "<p><img src=\"a.jpg\" alt=\"Harbour\"/></p>", "Harbour 1"); },
         {"schema:accessMode=visual", "schema:accessModeSufficient=textual", "schema:accessModeSufficient=visual",
          "schema:accessibilityFeature=tableOfContents", "schema:accessibilityFeature=alternativeText",
          "schema:accessibilityHazard=none",
          "schema:accessibilitySummary=A table of contents leads to every page. The picture on its pages has a "
          "text alternative. " + summaryEnd}},
        // Only a picture that moves may flash; a still GIF is no hazard.
        {"an animated picture",
         [this] {
             // Both files go in so that the expected "1 picture is animated" shows the one-frame
             // GIF left out of the count. The animated one turns the single hazard "none" into
             // three entries: flashing and motion unknown, sound still ruled out.
             book->folder().addResource(sourceFile("still.gif", gif(1)));
             book->folder().addResource(sourceFile("moving.gif", gif(2)));
             packagetest::addPage(*book, "<p>Look <img src=\"m.gif\" alt=\"Waves\"/></p>");
         },
         {"schema:accessMode=textual", "schema:accessMode=visual", "schema:accessModeSufficient=textual,visual",
          "schema:accessModeSufficient=textual", "schema:accessibilityFeature=tableOfContents",
          "schema:accessibilityFeature=alternativeText", "schema:accessibilityHazard=unknownFlashingHazard",
          "schema:accessibilityHazard=unknownMotionSimulationHazard", "schema:accessibilityHazard=noSoundHazard",
          "schema:accessibilitySummary=A table of contents leads to every page. The picture on its pages has a "
          "text alternative. 1 picture is animated."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new book for each row, made before the row's function runs; otherwise the pages and
        // resources of earlier rows would add to the counts.
        book = std::make_shared<epub::epubBook>();
        c.make();
        EXPECT_EQ(entries(), c.expected);
    }
}

// Access modes and features the script names are added to the book's own; sufficient access
// modes, hazards and the summary it sets replace them; what the book cannot tell is written as
// set. Keys in any letter case, "schema:" optional.
TEST_F(BookAccessibilityTest, TheScriptOverridesAndExtends) {
    packagetest::addPage(*book, "<p>Text</p>");
    // Written after the book's own tableOfContents, since the script's features extend the list.
    meta(u"schema:accessibilityFeature", u"displayTransformability");
    // The book claims this feature already, and the key differs in case and lacks its prefix; the
    // expected list still has it just once. The access mode set next is a repeat of the same kind.
    meta(u"ACCESSIBILITYFEATURE", u"tableOfContents");
    meta(u"Schema:accessMode", u"textual");
    // Takes the place of the textual entry that a page of plain text would give; the hazard and
    // the summary set below do likewise.
    meta(u"schema:accessModeSufficient", u"auditory");
    meta(u"accessibilityHazard", u"noFlashingHazard");
    meta(u"schema:accessibilitySummary", u"Read aloud well.");
    meta(u"a11y:CERTIFIEDBY", u"A Checker");
    meta(u"dcterms:conformsTo", u"EPUB Accessibility 1.1 - WCAG 2.1 Level AA");
    EXPECT_EQ(entries(), (Entries{"schema:accessMode=textual", "schema:accessModeSufficient=auditory",
                                  "schema:accessibilityFeature=tableOfContents",
                                  "schema:accessibilityFeature=displayTransformability",
                                  "schema:accessibilityHazard=noFlashingHazard",
                                  "schema:accessibilitySummary=Read aloud well.", "a11y:certifiedBy=A Checker",
                                  "dcterms:conformsTo=EPUB Accessibility 1.1 - WCAG 2.1 Level AA"}));
    // Written once, as the accessibility metadata, never as meta entries of their own.
    const std::string doc = opf();
    // Searches the whole package document, so the value can appear neither twice among the
    // accessibility entries nor again as an ordinary meta.
    EXPECT_EQ(packagetest::count(doc, "auditory"), 1u) << doc;
    // Capital S as the script wrote the key: finding it would mean the key was copied as given
    // instead of under its proper spelling.
    EXPECT_EQ(packagetest::count(doc, "<meta name=\"Schema"), 0u) << doc;
    EXPECT_EQ(packagetest::count(doc, "<meta name=\"schema:accessibilityHazard\" content=\"noFlashingHazard\"/>"), 1u) << doc;

    // A feature the script names means the book has one: no longer "none".
    book = std::make_shared<epub::epubBook>();
    // This book has no pages, so the script's feature is the only one expected.
    meta(u"accessibilityFeature", u"ttsMarkup");
    // Checked by position: the hazard follows directly at index 3, so no further feature stands
    // between the two.
    EXPECT_EQ(entries()[2], "schema:accessibilityFeature=ttsMarkup");
    EXPECT_EQ(entries()[3], "schema:accessibilityHazard=none");
}

// Finds a property whatever the case of the key and returns its exact spelling. Only the schema
// properties may come without a prefix: a bare "Certifiedby" or "Conformsto" gives an empty
// string, as do an unrelated schema name and the mere beginning of a property's name.
TEST(BookAccessibility, PropertyOfKey) {
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"Schema:accessmode", u"schema:accessMode"},
        {u"Accessmodesufficient", u"schema:accessModeSufficient"},
        {u"Schema:accessibilityapi", u"schema:accessibilityAPI"},
        {u"A11y:certifierreport", u"a11y:certifierReport"},
        {u"Dcterms:conformsto", u"dcterms:conformsTo"},
        {u"Certifiedby", u""},
        {u"Conformsto", u""},
        {u"Schema:name", u""},
        {u"Accessibility", u""},
    };
    // Compared as UTF-8 so that a failure prints readable text.
    for (const auto& [key, property] : cases)
        EXPECT_EQ(platform::toUtf8(epub::BookAccessibility::propertyOfKey(key)), platform::toUtf8(property))
            << platform::toUtf8(key);
}

}  // namespace
