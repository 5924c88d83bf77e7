// Nesting cut at the depth browsers show, attributes cut to the first of each name and a bounded
// number of names, and the indentation of deeply nested pages.
#include "markup/html/MarkupLimits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "markup/html/MarkupCleaning.h"
#include "support/TestSupport.h"

namespace {

using testsupport::repeated;

std::string page(const std::string& body) {
    return "<html><head><title>t</title></head><body>" + body + "</body></html>";
}

TEST(NestingLimit, PagesNoDeeperThanTheLimitAreLeftAsTheyAre) {
    struct Case {
        const char* name;
        std::string markup;
    };
    // Depth 3 at most, counting as HTML does: implied end tags, void, self-closed and raw-text
    // elements, comments and quoted attribute values.
    const Case shallow[] = {
        {"exactly at the limit", "<div><div><div>x</div></div></div>"},
        {"paragraphs", "<p>a<p>b<div>c</div><p>d<p>e<p>f"},
        {"list items", "<ul><li>a<li>b<li>c<li>d<li>e</ul>"},
        {"definitions", "<dl><dt>a<dd>b<dt>c<dd>d<dt>e<dd>f</dl>"},
        {"cells and rows", "<table><tr><td>a<td>b<tr><th>c<td>d<tr><td>e</table>"},
        {"unclosed cells of tables", repeated("<table><tr><td>x</table>", 5)},
        {"options", "<select><option>a<option>b<optgroup><option>c<optgroup><option>d</select>"},
        {"anchors", "<a name=\"1\">a<a name=\"2\">b<a name=\"3\">c<a name=\"4\">d"},
        {"void elements", "<div><br><img src=\"x\"><hr><input><meta><link><col></div>"},
        {"self-closed elements", "<div/><div/><div/><div/><span/><span/>"},
        {"script text", "<script>if (a<b) document.write('<div><div><div><div>')</script>"},
        {"comments and sections", "<!-- <div><div><div><div> --><![CDATA[<div><div><div><div>]]>"},
        {"quoted attributes", "<div title=\"<div><div>\" alt='<div><div>'>x</div><div>y</div>"},
        {"any case", "<DIV><Div><div>x</DIV></div></div><div>y</div>"},
        {"stray end tags", "</div></div><div>a</span></p></div>"},
    };
    for (const auto& c : shallow) EXPECT_FALSE(epub::limitMarkup(c.markup, 3).text.has_value()) << c.name;

    // Long runs of what HTML closes implicitly, as old pages are written, are no nesting.
    const Case ordinary[] = {
        {"unclosed paragraphs", page(repeated("<p>text", 2000))},
        {"unclosed list items", page("<ul>" + repeated("<li>item", 2000) + "</ul>")},
        {"layout tables", page(repeated("<table><tr><td>x<td>y<tr><td>z</table>", 1000))},
        {"unclosed row groups", page("<table>" + repeated("<thead><tr><th>h<tbody><tr><td>a<tfoot><tr><td>f", 500) + "</table>")},
        {"unclosed anchors", page(repeated("<a name=\"n\">x", 1000))},
        {"unclosed options", page("<select>" + repeated("<option>o", 1000) + "</select>")},
    };
    for (const auto& c : ordinary) EXPECT_FALSE(epub::limitMarkup(c.markup).text.has_value()) << c.name;
}

TEST(NestingLimit, DeeperElementsFollowOneAnotherAtTheLimitWithTheirContent) {
    struct Case {
        const char* markup;
        const char* limited;  // at depth 2
    };
    const Case cases[] = {
        // Text that followed a deeper element stays where it was in the page's order.
        {"<div>a<div>b<div>c<div>d</div>e</div>f</div>g</div>",
         "<div>a<div>b</div><div>c</div><div>d</div>efg</div>"},
        {"<div>a<div>b<div>c", "<div>a<div>b</div><div>c"},
        // An ancestor's end tag closes the element moved up as well.
        {"<blockquote>a<div>b<div>c<div>d</blockquote>e",
         "<blockquote>a<div>b</div><div>c</div><div>d</div></blockquote>e"},
        {"<ul><li>a<ul><li>b<li>c</ul></ul>", "<ul><li>a</li><ul></ul><li>b</li><li>c</li></ul>"},
        {"<table><tr><td><table><tr><td>x</td></tr></table></td></tr></table>",
         "<table><tr></tr><td></td><table></table><tr></tr><td>x</td></table>"},
        {"<B><I><U>x</U></I></B>", "<B><I></i><U>x</U></B>"},
    };
    for (const auto& c : cases) {
        const auto limited = epub::limitMarkup(c.markup, 2).text;
        ASSERT_TRUE(limited.has_value()) << c.markup;
        EXPECT_EQ(*limited, c.limited) << c.markup;
    }
}

TEST(MarkupLimits, AStartTagKeepsTheFirstAttributeOfEachNameAndNoMoreNamesThanTheLimit) {
    struct Case {
        const char* markup;
        const char* limited;  // at depth 2 and 3 attributes; null: left as it is
        std::size_t elementsCut;
    };
    const Case cases[] = {
        {"<p a=1 b=2 c=3>x</p>", nullptr, 0},
        {"<p class=\"a\" CLASS=\"b\" title='t'>x</p>", "<p class=\"a\" title='t'>x</p>", 0},
        {"<p a=1 b=2 c=3 d=4 e=5>x</p><p>y</p>", "<p a=1 b=2 c=3>x</p><p>y</p>", 1},
        {"<img a b c d/><p e f g h i>y</p>", "<img a b c/><p e f g>y</p>", 2},
        // Values are read as the tokenizer reads them: quoted ones hold ">", spaces and "=".
        {"<p title=\"a > b c=d\" title='c' d=e>x</p>", "<p title=\"a > b c=d\" d=e>x</p>", 0},
        {"<p a=\"1\"a=\"2\" =x>x</p>", "<p a=\"1\" =x>x</p>", 0},
        {"<p a=\"1 a=2>x</p>", nullptr, 0},
        // The nesting's end tag goes before the tag, the cut inside it.
        {"<div><div><div a=1 a=2>x</div></div></div>", "<div><div></div><div a=1>x</div></div>", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.markup);
        const epub::LimitedMarkup limited = epub::limitMarkup(c.markup, 2, 3);
        EXPECT_EQ(limited.text.value_or("(as it is)"), c.limited ? c.limited : "(as it is)");
        EXPECT_EQ(limited.elementsCut, c.elementsCut);
    }

    // Browsers' first occurrence, where Tidy would keep the last.
    const std::string cleaned = epub::cleanMarkup(page("<p title=\"first\" title=\"last\">x</p>"));
    EXPECT_NE(cleaned.find("title=\"first\""), std::string::npos) << cleaned;
    EXPECT_EQ(cleaned.find("last"), std::string::npos) << cleaned;
}

TEST(NestingLimit, IndentationIsDroppedOnlyWhereItWouldOutweighThePage) {
    // Within the depth limit, but Tidy's two spaces a level would make these pages many times
    // their size; the white space inside pre is the page's own and stays.
    const std::string pre = "<pre>  two\n    four\n</pre>";
    const std::string pages[] = {
        page(repeated("<blockquote>q ", 400) + pre + repeated("</blockquote>", 400)),
        page(repeated("<blockquote>q ", 50) + pre + repeated("<div>x</div>", 2000) + repeated("</blockquote>", 50)),
    };
    for (const std::string& deep : pages) {
        const std::string cleaned = epub::cleanMarkup(deep);
        EXPECT_LT(cleaned.size(), 2 * deep.size());
        const std::size_t kept = cleaned.find(pre);
        ASSERT_NE(kept, std::string::npos);
        EXPECT_EQ(std::string(cleaned).erase(kept, pre.size()).find("\n "), std::string::npos);
    }

    const std::string ordinary = epub::cleanMarkup(page("<div><ul><li>x</li></ul></div>"));
    EXPECT_NE(ordinary.find("\n  <div>\n    <ul>\n      <li>x</li>\n    </ul>\n  </div>\n"), std::string::npos)
        << ordinary;
}

}  // namespace
