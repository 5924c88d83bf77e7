// What a reader saw of a page survives its way into the book: small pages, each showing one way
// the page used to lose something, imported and saved as the export saves them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ImportTestHelpers.h"
#include "book/epubBook.h"
#include "support/TestSupport.h"

namespace {

using namespace importtest;
using testsupport::readFile;
using testsupport::writeFile;

// Both parts go in as they are, so a caller escapes what HTML needs escaped, such as the &quot;
// inside a style attribute. The head part follows the title.
std::string htmlPage(const std::string& head, const std::string& body) {
    return "<html><head><title>t</title>" + head + "</head><body>" + body + "</body></html>";
}

// One page with the strings its saved form must and must not hold. They are looked for anywhere in
// the text, so neither their order nor their number is checked.
struct FidelityCase {
    const char* name;
    const char* file;  // the page's file name, which says how it is read
    std::string page;
    std::vector<std::string> present;  // in the saved page, whose lines end in CR LF
    std::vector<std::string> absent;
};

class PageFidelityTest : public testsupport::PrivateTempTest {
protected:
    // The page imported into a book of its own and saved; empty when the import failed.
    std::string saved(const FidelityCase& c) {
        // In a new book the page is always Part.xhtml and the first PNG always secimage.png, so
        // the expected strings do not depend on the cases before.
        const auto book = std::make_shared<epub::epubBook>();
        const std::string path = workDir() + "/" + c.file;
        writeFile(path, c.page);
        // Lies beside every page, so that a reference such as url(small.png) finds a real file to
        // copy.
        writeFile(workDir() + "/small.png", readFile(fixture("small.png")));
        importFile(book, path);
        // The strings are looked for in the file, which gets the page's document only here.
        book->saveResources();
        return readFile(contentFile(*book, "Text/Part.xhtml"));
    }

    // Runs every case even after one fails, and prints the whole saved page with each miss. An
    // empty page would pass all the absent strings, so each case needs at least one present string
    // to prove that the import worked.
    void check(const std::vector<FidelityCase>& cases) {
        for (const FidelityCase& c : cases) {
            SCOPED_TRACE(c.name);
            const std::string text = saved(c);
            for (const std::string& expected : c.present)
                EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
            for (const std::string& unexpected : c.absent)
                EXPECT_EQ(text.find(unexpected), std::string::npos) << unexpected << "\n" << text;
        }
    }
};

// Covers both ways style reaches a page, attributes and style elements. Merging the nested divs
// into class="a b" would look harmless, but the rule .a .b matches only an element inside another
// one, so the two must stay apart.
TEST_F(PageFidelityTest, StyleTextAndStyleRulesKeepEveryRule) {
    // Style text is saved in a CDATA section, which ends at the first "]]>". A sheet holding that
    // sequence is split between its brackets and its ">": the content "]]>" is saved as
    // "]]]]><![CDATA[>", which an XML parser reads back as the same three characters. Scripts are
    // dropped, so a "]]>" in one, as in a[b[0]]>1, must not take the paragraphs around it along.
    check({
        {"nested styled spans keep both rules, quoted font names and all",
         "spans.html",
         htmlPage("", "<p><span style=\"font-family: &quot;Times New Roman&quot;; font-weight: bold\">"
                      "<span style=\"font-size: 20pt\">big bold</span></span></p>"),
         {"{font-family: \"Times New Roman\"; font-weight: bold}", "{font-size: 20pt}", "big bold</span></span>"},
         {"{Times New Roman"}},
        {"nested divs keep their classes apart, for the rules that name one inside the other",
         "divs.html",
         htmlPage("<style type=\"text/css\">.a .b { color: red }</style>",
                  "<div class=\"a\"><div class=\"b\">x</div></div>"),
         {"<div class=\"a\">", "<div class=\"b\">"},
         {"class=\"a b\""}},
        {"a style sheet holding the end of a CDATA section",
         "content.html",
         htmlPage("<style>p::before { content: \"]]>\" } div > p { color: blue }</style>", "<p>x</p>"),
         {"<![CDATA[p::before { content: \"]]]]><![CDATA[>\" } div > p { color: blue }]]>", "<p>x</p>"},
         {}},
        {"a style sheet closing a section it never opened",
         "close.html",
         htmlPage("<style>/*![CDATA[*/ p { color: red } /*]]>*/</style>", "<p>x</p>"),
         {"p { color: red }", "<p>x</p>"},
         {}},
        {"a script holding the end of a CDATA section costs no more than the script",
         "script.html",
         htmlPage("", "<p>before</p><script>if (a[b[0]]>1) x();</script><p>after</p>"),
         {"<p>before</p>", "<p>after</p>"},
         {"<script"}},
        {"an empty script before a style sheet, as the head of a Sphinx page has them",
         "sphinx.html",
         htmlPage("<script src=\"a.js\"></script><style>@media screen { table { width: 100% } }</style>", "<p>text</p>"),
         {"<p>text</p>", "@media screen { table { width: 100% } }"},
         {"<script"}},
        {"a style sheet whose references were rewritten keeps its text unescaped",
         "rewritten.html",
         htmlPage("<style>div > p { background: url(small.png) } /* a < b */\n<!-- p { color: green } --></style>",
                  "<div><p>x</p></div>"),
         {"div > p { background: url(\"../Images/secimage.png\") } /* a < b */", "<!-- p { color: green } -->"},
         {"&gt;", "&lt;"}},
    });
}

// One name can stand for two characters, as &NotEqualTilde; does with U+2242 and U+0338. An
// unknown name stays as typed with its ampersand escaped, and &amp;check; is decoded once only, so
// it does not turn into a check mark.
TEST_F(PageFidelityTest, NamedReferencesOfHtmlAreTheCharactersBrowsersShow) {
    // The document type is what declares &OverBar; and &check; for a page read as XML. If a name
    // were not resolved, the operator would be saved as an empty <mo/>, which the case below rules
    // out.
    const std::string math =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1 plus MathML 2.0//EN\" "
        "\"http://www.w3.org/Math/DTD/mathml2/xhtml-math11-f.dtd\">\n"
        "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>t</title></head><body>"
        "<p>0.<math xmlns=\"http://www.w3.org/1998/Math/MathML\"><mover><mn>3</mn><mo>&OverBar;</mo></mover></math>"
        " &check; &eacute;</p></body></html>";
    check({
        {"in an HTML page's text and attributes",
         "page.html",
         htmlPage("", "<p title=\"&NotEqual;\">&check; &Longleftrightarrow; &NotEqualTilde; &LT;b&GT; &lang; "
                      "&bogus; &amp;check;</p>"),
         {"title=\"\u2260\"", "\u2713 \u27FA \u2242\u0338 &lt;b&gt; \u27E8 &amp;bogus; &amp;check;</p>"},
         {}},
        {"in an XHTML page with MathML, whose document type declares them",
         "math.xhtml", math,
         {"\u203E", "\u2713 \u00E9</p>"},
         {"<mo/>"}},
    });
}

// Controls become plain spans and the parts of a form become divs or spans, keeping class and id
// because style rules may select by them. A space is put between a control and text or another
// control that touches it, so "Type", the value and "then" do not run together.
TEST_F(PageFidelityTest, FormControlsShowTheirTextWithTheirClass) {
    check({
        {"an input's value is its text, set apart from what touches its box",
         "input.html",
         htmlPage("", "<p>Type<input value=\"r := binary(22/7)\">then</p><input type=\"text\" value=\"in the body\">"),
         {"<p>Type r := binary(22/7) then</p>", "in the body"},
         {"<input", "value="}},
        {"a button keeps the class that styles or hides it",
         "button.html",
         htmlPage("<style type=\"text/css\">.lang-toggle { display: none }</style>",
                  "<p><button class=\"lang-toggle\" onclick=\"go()\">Toggle</button> text</p>"
                  "<div><button class=\"tab\">All</button><button class=\"tab\">Static</button></div>"),
         {"<span class=\"lang-toggle\">Toggle</span> text", "<span class=\"tab\">All</span> <span class=\"tab\">Static</span>"},
         {"<button", "onclick"}},
        {"choices, text areas and controls without text",
         "controls.html",
         htmlPage("", "<p><select id=\"s\"><option>one</option><option selected>two</option></select>"
                      "<textarea class=\"t\">\nline 1\n  line 2</textarea><input type=\"hidden\" value=\"h\">"
                      "<input type=\"password\" value=\"p\"><input type=\"checkbox\" class=\"c\"></p>"),
         {"<span id=\"s\">two</span>", "<span class=\"t\" style=\"white-space: pre-wrap\">line 1\r\n  line 2</span>",
          "<span class=\"c\"/>"},
         {">one<", ">h<", ">p<", "<select", "<textarea"}},
        {"the parts of a form keep their content, classes and ids",
         "form.html",
         htmlPage("", "<form class=\"search\" action=\"s.html\"><fieldset id=\"f\"><legend>Find</legend>"
                      "<p><label class=\"l\" for=\"q\">Words</label></p></fieldset></form>"),
         {"<div class=\"search\">", "<div id=\"f\">", "<div>Find</div>", "<p><span class=\"l\">Words</span></p>"},
         {"<form", "<fieldset", "<label", "action="}},
    });
}

TEST_F(PageFidelityTest, ListingsStartWhereBrowsersStartThem) {
    // One, two and no line breaks after the start tag: HTML drops just the first, so the second
    // listing keeps its blank line.
    const std::string listings = "<pre>\nSELECT 1;</pre><pre>\n\nafter a blank line</pre><pre>at once</pre>";
    const std::string xhtml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
                              "<head><title>t</title></head><body>" + listings + "</body></html>";
    // The last two cases hold the same text and differ only in file name: .html is read by the
    // rules of HTML despite the XML declaration, .xhtml as XML, where the line break is content.
    // Line breaks that stay are saved as CR LF.
    check({
        {"an HTML page drops the line break after the start tag",
         "listing.html", htmlPage("", listings),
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
    });
}

}  // namespace
