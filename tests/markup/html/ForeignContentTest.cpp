// SVG and MathML through the cleaning: read as HTML's parser reads them, written as XML, out of
// Tidy's reach; and the start tags of an HTML page as browsers read them.
#include "markup/html/ForeignContent.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "markup/html/HtmlStartTags.h"
#include "markup/html/MarkupCleaning.h"

namespace {

// Checks SVG and MathML in a page at three levels. Whole pages go through cleanMarkup twice and
// are searched for fragments that must or must not be there. ForeignContent is then driven
// directly: its constructor takes the drawings out of the markup and leaves comment marks, and
// restore puts them back into text that has been changed meanwhile. Last, htmlAsBrowsersRead is
// given short pages whose slashes, titles and doctypes have to be rewritten or left alone.
const char kSvg[] = "xmlns=\"http://www.w3.org/2000/svg\"";
// No input in the table declares either namespace, so finding one of these attributes in a result
// shows that the cleaning recognised a drawing or formula and added it. The last case uses that
// the other way round: both are listed as absent, because "<svg>" in an attribute, a comment or a
// textarea must not count as an element.
const char kMath[] = "xmlns=\"http://www.w3.org/1998/Math/MathML\"";

std::string page(const std::string& body) {
    return "<html><head><title>t</title></head><body>" + body + "</body></html>";
}

// Filled by position in the table. The fragments are searched as plain substrings, so an entry has
// to match the quoting, attribute order and spacing of the output exactly.
struct CleaningCase {
    const char* name;
    std::string body;
    std::vector<std::string> present;  // in the cleaned page
    // These can catch formatting as well as content: "<style>\n" would turn up if the style text
    // were moved to a line of its own, and "<mi>\n" if a formula's tokens were.
    std::vector<std::string> absent;
};

TEST(ForeignContent, SvgAndMathMlAreWrittenAsTheirXml) {
    const CleaningCase cases[] = {
        {"names as SVG spells them, attributes quoted, /> closing",
         "<p><SVG ViewBox='0 0 2 2' PRESERVEASPECTRATIO=none><LinearGradient gradientunits=\"userSpaceOnUse\"/>"
         "<circle r=1><clippath/></svg> after</p>",
         {std::string("<p><svg ") + kSvg + " viewBox=\"0 0 2 2\" preserveAspectRatio=\"none\"><linearGradient "
          "gradientUnits=\"userSpaceOnUse\"/><circle r=\"1\"><clipPath/></circle></svg> after</p>"},
         {}},
        {"the xlink prefix bound where HTML leaves it unbound",
         "<p><svg><use xlink:href=\"#c\" XLINK:TITLE=\"t\"/></svg></p>",
         {"<use xmlns:xlink=\"http://www.w3.org/1999/xlink\" xlink:href=\"#c\" xlink:title=\"t\"/>"},
         {}},
        {"scripts and event handlers go, the drawing stays",
         "<p><svg onload=\"x()\"><script>if (a<b && c) go()</script><rect onclick=\"y()\" width=\"1\"/></svg></p>",
         {std::string("<svg ") + kSvg + "><rect width=\"1\"/></svg>"},
         {"script", "go()", "onload", "onclick"}},
        {"prefixes HTML does not know go with what they name",
         "<p><svg xmlns:inkscape=\"urn:i\" inkscape:label=\"l\"><sodipodi:namedview/><rect width=\"1\"/></svg></p>",
         {std::string("<svg ") + kSvg + "><rect width=\"1\"/></svg>"},
         {"inkscape", "sodipodi"}},
        {"text and style stay where they are, with their spaces",
         "<div><svg><style>.c { fill: red }</style><text x=\"1\">Hello <tspan>big</tspan> world</text></svg></div>",
         {"<style>.c { fill: red }</style><text x=\"1\">Hello <tspan>big</tspan> world</text></svg>"},
         {"<style>\n"}},
        {"no indentation inside a formula",
         "<p><math display=block><semantics><mrow><mi>x</mi><mo>=</mo><mn>2</mn></mrow>"
         "<annotation encoding=\"application/x-tex\">x=2</annotation></semantics></math></p>",
         {std::string("<p><math ") + kMath + " display=\"block\"><semantics><mrow><mi>x</mi><mo>=</mo><mn>2</mn>"
          "</mrow><annotation encoding=\"application/x-tex\">x=2</annotation></semantics></math></p>"},
         {}},
        {"MathML's spelling of its attributes, and self-closed formulas",
         "<p>a<math definitionurl=\"u\" id=\"x\"/>b<math id=\"y\"><math id=\"z\"/></math></p>",
         {std::string("<p>a<math ") + kMath + " definitionURL=\"u\" id=\"x\"/>b<math " + kMath +
          " id=\"y\"><math id=\"z\"/></math></p>"},
         {}},
        {"references stay references, a bare ampersand is escaped, a CDATA section is text",
         "<p><math><mi>&alpha;</mi><mo>&lt;</mo><mtext>a & b</mtext><mi><![CDATA[c]]></mi></math>"
         "<svg><text><![CDATA[a<b]]></text></svg></p>",
         {"<mi>&alpha;</mi><mo>&lt;</mo><mtext>a &amp; b</mtext>", "<text>a&lt;b</text>"},
         {"CDATA[a"}},
        {"HTML inside a drawing or a token, in the XHTML namespace",
         "<div><svg><foreignObject width=\"1\" height=\"1\"><p>Para<br>x</p></foreignObject></svg>"
         "<math><mtext>in <b>bold</b></mtext></math></div>",
         {"<foreignObject width=\"1\" height=\"1\"><p xmlns=\"http://www.w3.org/1999/xhtml\">Para<br/>x</p></foreignObject>",
          "<mtext>in <b xmlns=\"http://www.w3.org/1999/xhtml\">bold</b></mtext>"},
         {}},
        {"an HTML element ends the drawing where it stands",
         "<div><svg><circle r=\"1\"><p>after</p></div>",
         {std::string("<svg ") + kSvg + "><circle r=\"1\"/></svg>", "<p>after</p>"},
         {}},
        {"a script that closes itself, as the cleaning's own XHTML writes it, hides nothing",
         "<script src=\"a.js\"/><p><math><mi>x</mi></math></p><script>var a;</script>",
         {std::string("<p><math ") + kMath + "><mi>x</mi></math></p>"},
         {"<mi>\n"}},
        {"comments, attribute values, style text and text-only elements hold no drawing",
         "<p title=\"<svg>\"><!-- <math id=\"x\" /></math> -->x</p><style>p:before { content: \"<svg>\" }</style>"
         "<p><textarea>The <math> element</textarea></p>",
         {"<!-- <math id=\"x\" /></math> -->x", "content: \"<svg>\""},
         {kSvg, kMath}},
    };
    // Searching for fragments leaves the rest of the page, which Tidy lays out, out of the
    // comparison. The full page is printed on failure, since a missing fragment alone would not
    // show what was written instead.
    for (const CleaningCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string cleaned = epub::cleanMarkup(page(c.body));
        for (const std::string& expected : c.present) EXPECT_NE(cleaned.find(expected), std::string::npos) << expected << "\n" << cleaned;
        for (const std::string& unexpected : c.absent) EXPECT_EQ(cleaned.find(unexpected), std::string::npos) << unexpected << "\n" << cleaned;
        // A mark still in the result would mean that an element was taken out before Tidy and not
        // put back. This holds for the cases without any drawing too.
        EXPECT_EQ(cleaned.find("<!--foreign-"), std::string::npos) << cleaned;
        // Cleaned again, as a page is when it is saved, the XML stays as it is.
        const std::string again = epub::cleanMarkup(cleaned);
        // The second input already has the xmlns attributes, the corrected spelling and the XHTML
        // namespace on embedded HTML. Matching the same fragments shows that the second pass
        // neither repeats nor respells them.
        for (const std::string& expected : c.present) EXPECT_NE(again.find(expected), std::string::npos) << expected << "\n" << again;
    }
}

// A mark stands for its own element only: a comment that looks like one is the author's text, and
// marks Tidy leaves out or repeats put nothing anywhere else.
TEST(ForeignContent, MarksPutBackTheirOwnElementOnce) {
    // The author's comment has the same form as a mark, with the number a first mark might well
    // take. The constructor changes markup in place, so the string is searched afterwards for the
    // mark that replaced the svg element.
    std::string markup = "<p><!--foreign-0-->a<svg id=\"s\"/>b</p>";
    const epub::ForeignContent foreign(markup);
    // The author's comment begins at index 3, right after "<p>". Starting at 4 skips it, so the
    // search finds the mark that was put in.
    const std::size_t mark = markup.find("<!--foreign-", 4);
    ASSERT_NE(mark, std::string::npos) << markup;
    EXPECT_EQ(markup.compare(0, 20, "<p><!--foreign-0-->a"), 0) << markup;
    // Copies the mark whole, the three characters of "-->" included, so that the test need not
    // know how marks are numbered.
    const std::string placed = markup.substr(mark, markup.find("-->", mark) + 3 - mark);

    // Imitates a Tidy that repeated a mark. The first copy becomes the element and the second
    // stays a comment, while the author's comment is untouched; replacing both would show the
    // drawing twice.
    std::string twice = "<p><!--foreign-0-->" + placed + placed + "</p>";
    foreign.restore(twice);
    EXPECT_EQ(twice, std::string("<p><!--foreign-0--><svg ") + kSvg + " id=\"s\"/>" + placed + "</p>");

    // Here the mark was lost. The element is then left out, not appended at some other place in
    // the page.
    std::string none = "<p>x</p>";
    foreign.restore(none);
    EXPECT_EQ(none, "<p>x</p>");
}

TEST(HtmlStartTags, SlashClosesOnlyVoidAndForeignElementsTitlesHoldTextAndADoctypeKeepsNoSubset) {
    // std::nullopt means that nothing had to change, which differs from returning an equal string.
    // In "<a href=x/>" the slash belongs to the unquoted value and stays. A doctype ends at its
    // first ">", so of "[<!ENTITY e "x">]>" the part from "[" up to that ">" goes and "]>" remains
    // as text.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"<p><a href=\"#x\" />text</a></p>", "<p><a href=\"#x\" >text</a></p>"},
        {"<div/>x<span class=\"c\"/>y<b class=c/>z", "<div>x<span class=\"c\">y<b class=c/>z"},
        {"<br/><img src=\"a.png\"/><hr />", std::nullopt},
        {"<a href=x/>unquoted</a>", std::nullopt},
        {"<svg><circle r=\"1\"/></svg><math><mi/></math>", std::nullopt},
        // An HTML start tag ends the drawing: the elements after it are HTML's.
        {"<svg><circle/><p>x<div/>y", "<svg><circle/><p>x<div>y"},
        {"<svg><foreignObject><div/></foreignObject></svg><div/>", "<svg><foreignObject><div/></foreignObject></svg><div>"},
        {"<math><mi><b/></mi></math><b/>", "<math><mi><b/></mi></math><b>"},
        {"<script src=\"a.js\"/><style/><p>x</p>", std::nullopt},
        {"<!-- <a/> --><script>var a = '<a/>';</script><p title=\"<a/>\">x</p>", std::nullopt},
        {"</a/><a/>", "</a/><a>"},
        {"<title>The <svg> element</title><textarea>a<b</textarea><TITLE/>", "<title>The &lt;svg> element</title>"
         "<textarea>a&lt;b</textarea><TITLE/>"},
        {"<title>Unclosed <b>page</b>", std::nullopt},
        {"<!DOCTYPE html [<!ENTITY e \"x\">]><p>&e;</p>", "<!DOCTYPE html >]><p>&e;</p>"},
        {"<!doctype html><!-- [ --><p>[x]</p>", std::nullopt},
        {"<!DOCTYPE html [ unended", "<!DOCTYPE html "},
    };
    // Both sides are compared as optionals, so a page returned unchanged as text fails where
    // std::nullopt is expected.
    for (const auto& [page, expected] : cases) EXPECT_EQ(epub::htmlAsBrowsersRead(page), expected) << page;
}

}  // namespace
