// The users of the table of element kinds follow it: the nesting limit, the XML reading, the
// cleaning's indentation, and the XHTML 1.1 table, which the DTD gives its empty elements.
#include "markup/html/ElementKinds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "markup/html/MarkupCleaning.h"
#include "markup/html/MarkupLimits.h"
#include "markup/xhtml/XhtmlElementTable.h"
#include "markup/xhtml/XmlPageReading.h"
#include "support/TestSupport.h"

namespace {

using epub::ElementKind;
using testsupport::repeated;

std::string xhtml(const std::string& body) {
    return "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>t</title></head><body>" + body + "</body></html>";
}

TEST(ElementKinds, KnowsTheKindsOfHtmlElements) {
    struct Case {
        const char* name;
        unsigned kinds;
    };
    const auto bits = [](std::initializer_list<ElementKind> kinds) {
        unsigned all = 0;
        for (ElementKind kind : kinds) all |= static_cast<unsigned>(kind);
        return all;
    };
    const Case cases[] = {
        {"br", bits({ElementKind::Void, ElementKind::Inline})}, {"wbr", bits({ElementKind::Void})},
        {"hr", bits({ElementKind::Void, ElementKind::Block})},  {"script", bits({ElementKind::RawText, ElementKind::Inline})},
        {"style", bits({ElementKind::RawText})},                 {"span", bits({ElementKind::Inline})},
        {"p", bits({ElementKind::Block})},                       {"li", 0},
        {"BR", 0},                                               {"no-such-element", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(epub::elementKinds(c.name), c.kinds) << c.name;
}

// Whatever nests around or inside them, void elements open nothing and the content of raw-text
// elements is no markup: neither deepens a page.
TEST(ElementKinds, TheNestingLimitOpensNothingForVoidElementsAndReadsNoMarkupInRawText) {
    const std::size_t depth = 8;
    for (std::string_view name : epub::elementsOfKind(ElementKind::Void)) {
        const std::string tag = "<" + std::string(name) + ">";
        EXPECT_FALSE(epub::limitMarkup("<div>" + repeated(tag, 50) + "</div>", depth).text) << name;
    }
    for (std::string_view name : epub::elementsOfKind(ElementKind::RawText)) {
        const std::string text = "<" + std::string(name) + ">" + repeated("<span>", 50) + "</" + std::string(name) + ">";
        EXPECT_FALSE(epub::limitMarkup(text, depth).text) << name;
    }
    EXPECT_TRUE(epub::limitMarkup(repeated("<span>", 50), depth).text);
}

// A childless void element is written as one that closes itself; any other element gets its
// end tag. The text of raw-text elements is written as it stands.
TEST(ElementKinds, TheXmlReadingClosesVoidElementsAsHtmlReadsThem) {
    for (std::string_view name : epub::elementsOfKind(ElementKind::Void)) {
        const std::string element(name);
        const std::string written = epub::readXmlPage(xhtml("<" + element + "/>")).text;
        EXPECT_NE(written.find("<" + element + " />"), std::string::npos) << written;
    }
    EXPECT_NE(epub::readXmlPage(xhtml("<span/>")).text.find("<span></span>"), std::string::npos);
    for (std::string_view name : epub::elementsOfKind(ElementKind::RawText)) {
        const std::string element(name);
        const std::string written = epub::readXmlPage(xhtml("<" + element + ">a &gt; b &amp; c</" + element + ">")).text;
        EXPECT_NE(written.find(">a > b & c</" + element + ">"), std::string::npos) << written;
    }
}

// Nesting in inline elements indents nothing; the same nesting in blocks is more than a small
// page may keep, and the page is written unindented.
TEST(ElementKinds, TheCleaningIndentsOnlyForBlocks) {
    struct Case {
        const char* element;
        bool indented;
    };
    const Case cases[] = {{"span", true}, {"em", true}, {"code", true}, {"div", false}, {"blockquote", false}};
    for (const Case& c : cases) {
        const std::string element = c.element;
        const std::string page = "<html><head><title>t</title></head><body><div>" +
                                 repeated("<" + element + ">x ", 70) + repeated("</" + element + ">", 70) + "</div></body></html>";
        EXPECT_EQ(epub::isElementOfKind(element, ElementKind::Inline), c.indented) << element;
        EXPECT_EQ(epub::cleanMarkup(page).find("\n  <div>") != std::string::npos, c.indented) << element;
    }
}

// The XHTML 1.1 DTD declares empty exactly the elements of it that the table calls void.
TEST(ElementKinds, TheXhtmlTableAgreesOnEmptyElements) {
    std::size_t compared = 0;
    for (ElementKind kind : {ElementKind::Void, ElementKind::RawText, ElementKind::Inline, ElementKind::Block}) {
        for (std::string_view name : epub::elementsOfKind(kind)) {
            const std::u16string wide(name.begin(), name.end());
            const epub::XhtmlElementRule* rule = epub::xhtmlElementRule(wide);
            if (!rule) continue;
            const bool empty = !rule->text && !rule->children[0];
            EXPECT_EQ(empty, epub::isElementOfKind(name, ElementKind::Void)) << name;
            ++compared;
        }
    }
    EXPECT_GT(compared, 50u);
}

}  // namespace
