// The validity pass: what it makes of each kind of fault a page can have, and the check that
// finds those faults.
#include "markup/xhtml/XhtmlValidity.h"

#include <gtest/gtest.h>
#include <xercesc/dom/DOMEntityReference.hpp>

#include <regex>
#include <string>
#include <vector>

#include "markup/xhtml/XhtmlParsing.h"
#include "markup/xml/DocumentElements.h"
#include "markup/xml/XhtmlSerializing.h"
#include "support/TestSupport.h"

namespace {

// Pages with known faults are parsed into a DOM, repaired in place by makeValidXhtml, judged by
// xhtmlValidityFault and written out as text again. The repairing tests expect three things of
// each page: no fault reported, certain fragments present or gone in the text, and a second pass
// that changes nothing. The checking tests skip the repair and compare the reported fault word for
// word, so that an empty report after a repair means something. The first two tests name no EPUB
// version; the later ones run the rules of EPUB 2 and EPUB 3, or of EPUB 3 alone.
const std::string kHead =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" \"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">\n"
    "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>t</title>";

// A page as the cleaning writes it, with `head` added to its head and `body` as its body.
std::string page(const std::string& body, const std::string& head = "") {
    // kHead ends inside the open head, right after its title, so whatever is passed as `head`
    // follows that title: page("<p>x</p>", "<title>again</title>") gives a head with two titles,
    // "t" being the first. Nothing is escaped here, so both arguments must be well-formed markup,
    // with & and < already written as references where they are meant as text.
    return kHead + head + "</head><body>" + body + "</body></html>";
}

// A named reference other than the five of XML, which a reader without the DTD rejects.
const std::regex kNamedReference("&(?!(amp|lt|gt|quot|apos);|#)[A-Za-z]");

class XhtmlValidityTest : public testsupport::PrivateTempTest {};

// The page is a whole document rather than a body, so that a case can do without page(), as the
// one with the misspelled XHTML namespace must. Fragments in `present` have to be written as the
// serializer writes them: attributes stand in the order of their names, so an img given as src,
// alt is expected as alt, src.
struct RepairCase {
    const char* name;
    std::string page;
    std::vector<std::string> present;  // in the page made valid
    // Searched for in the whole text, head and attribute values included, so a short fragment
    // rules out much: "script" covers the elements script and noscript as well as the type
    // text/javascript.
    std::vector<std::string> absent;
};

// Some expectations rest on a choice between two sources. The rule td.sec1 sets a width and a
// background, so the cell's width="301" and bgcolor="red" are dropped, while height="5", which the
// rule leaves open, becomes height: 5px. Of two ids "a" the first keeps its name and the second
// becomes a_2, so the link to #a still reaches the first. The id 1bad becomes id_1bad and the link
// #1bad follows, but other.html#1bad stays, as it points into another page.
TEST_F(XhtmlValidityTest, EachFaultIsRepairedWithNothingLost) {
    // In the table with mixed row groups the first thead and the tfoot move to the front; the
    // second thead (h2) and the loose row (r) each become a tbody, in the order b, h2, r. A table
    // with rows alone gets no groups. Script URLs are recognized despite a leading space, a tab
    // within the word or mixed case, as in " JaVa&#9;ScRiPt:x"; the link loses its href and keeps
    // its text, and an object loses its data and keeps its fallback.
    const RepairCase cases[] = {
        {"presentational attributes become style declarations",
         page("<table width=\"80%\" align=\"center\" border=\"1\"><tr><td width=\"50\" height=\"20\" "
              "nowrap=\"nowrap\" bgcolor=\"#ff0000\" align=\"right\" valign=\"TOP\">c</td></tr></table>"
              "<p><img src=\"a.png\" alt=\"a\" width=\"10\" border=\"0\" hspace=\"3\" vspace=\"4\" align=\"left\"/>"
              "<br clear=\"all\"/></p><p align=\"center\" style=\"color: red\">p</p><pre width=\"80\">x</pre>"
              "<ol type=\"a\"><li>i</li></ol><hr size=\"3\" noshade=\"noshade\"/>"),
         {"<table border=\"1\" style=\"margin-left: auto; margin-right: auto\" width=\"80%\">",
          "align=\"right\"", "valign=\"top\"", "height: 20px", "width: 50px", "white-space: nowrap",
          "background-color: #ff0000", "alt=\"a\"", "width=\"10\"", "float: left", "border: 0",
          "margin-left: 3px; margin-right: 3px", "margin-top: 4px; margin-bottom: 4px", "<br style=\"clear: both\"/>",
          "<p style=\"text-align: center; color: red\">p</p>", "<pre>x</pre>",
          "<ol style=\"list-style-type: lower-alpha\">", "<hr style=\"height: 3px\"/>"},
         {"nowrap=", "bgcolor", "hspace", "vspace", "clear=", "noshade", "size="}},
        {"presentational hints lose against the author's style, in the cleaning's rules or its own",
         page("<table><tr><td class=\"x sec1\" width=\"301\" height=\"5\" bgcolor=\"red\">c</td></tr></table>"
              "<p align=\"right\" style=\"text-align: left\">x</p>",
              "<style type=\"text/css\">/*<![CDATA[*/\n  td.sec1 {width:225.4pt;background: blue}\n/*]]>*/</style>"),
         {"<td class=\"x sec1\" style=\"height: 5px\">", "<p style=\"text-align: left\">x</p>"},
         {"301", "red"}},
        {"text and inline elements in block-only containers are wrapped",
         page("Bare <b>text</b>\n<p>p</p><blockquote>quote <i>it</i><p>q</p></blockquote>"
              "<ul>loose<li>x</li></ul><dl><dt>t</dt>definition</dl>"),
         {"<div>Bare <b>text</b></div>", "<blockquote><div>quote <i>it</i></div><p>q</p></blockquote>",
          "<ul><li>loose</li><li>x</li></ul>", "<dl><dt>t</dt><dd>definition</dd></dl>"},
         {}},
        {"scripts and event handlers go, what shows without scripts stays",
         page("<p onclick=\"go()\" onmouseover=\"x()\">x</p><script type=\"text/javascript\">a()</script>"
              "<noscript><p>n</p></noscript><p>in <noscript>a <b>line</b></noscript></p>",
              "<script type=\"text/javascript\">b()</script>"),
         {"<p>x</p><p>n</p><p>in a <b>line</b></p>"},
         {"script", "onclick", "onmouseover"}},
        {"a table with row groups holds its rows in them, one head and one foot, in order",
         page("<table><thead><tr><th>h</th></tr></thead>\n<tr><td>a</td></tr>\n<tr><td>b</td></tr></table>"
              "<table><tbody><tr><td>b</td></tr></tbody><tfoot><tr><td>f</td></tr></tfoot>"
              "<thead><tr><td>h</td></tr></thead><thead><tr><td>h2</td></tr></thead><tr><td>r</td></tr></table>"
              "<table><tr><td>alone</td></tr></table>"),
         {"<thead><tr><th>h</th></tr></thead>\n<tbody><tr><td>a</td></tr>\n<tr><td>b</td></tr></tbody></table>",
          "<table><thead><tr><td>h</td></tr></thead><tfoot><tr><td>f</td></tr></tfoot><tbody><tr><td>b</td></tr>"
          "</tbody><tbody><tr><td>h2</td></tr></tbody><tbody><tr><td>r</td></tr></tbody></table>",
          "<table><tr><td>alone</td></tr></table>"},
         {}},
        {"the head keeps its first title",
         page("<p>x</p>", "<title>second</title>"),
         {"<head><title>t</title></head>"},
         {"second"}},
        {"script URLs lose their references: links keep their text, objects what they hold",
         page("<p><a href=\"javascript:alert(1)\">one</a> <a href=\" JaVa&#9;ScRiPt:x\">two</a> "
              "<a href=\"vbscript:msgbox\">three</a> <a href=\"data:TEXT/HTML;base64,PHNjcmlwdD4=\">four</a> "
              "<a href=\"page.html#x\">five</a> <q cite=\"javascript:x\">six</q></p>"
              "<div><object data=\"data:text/html,&lt;script&gt;x&lt;/script&gt;\"><p>fallback</p></object></div>"
              "<p><map id=\"m\"><area href=\"javascript:x\" alt=\"a\"/></map></p>"),
         {"<a>one</a>", "<a>two</a>", "<a>three</a>", "<a>four</a>", "<a href=\"page.html#x\">five</a>", "<q>six</q>",
          "<object><p>fallback</p></object>", "<area alt=\"a\"/>"},
         {"javascript", "JaVa", "vbscript", "data:"}},
        {"img gets its alt",
         page("<p><img src=\"a.png\"/></p>"),
         {"<img alt=\"\" src=\"a.png\"/>"},
         {}},
        {"repeated and invalid ids are renamed and links follow",
         page("<p id=\"a\">1</p><p id=\"a\">2</p><p id=\"1bad\">3</p><p id=\"x y\">4</p>"
              "<p><a href=\"#a\">a</a> <a href=\"#1bad\">b</a> <a href=\"#x%20y\">c</a> <a name=\"n\">d</a> "
              "<a href=\"other.html#1bad\">e</a></p>"
              "<table><tr><th id=\"1h\">h</th><td headers=\"1h nope\">c</td></tr></table>"),
         {"<p id=\"a\">1</p>", "<p id=\"a_2\">2</p>", "<p id=\"id_1bad\">3</p>", "<p id=\"x_y\">4</p>",
          "<a href=\"#a\">a</a>", "<a href=\"#id_1bad\">b</a>", "<a href=\"#x_y\">c</a>", "<a id=\"n\">d</a>",
          "<a href=\"other.html#1bad\">e</a>", "<th id=\"id_1h\">", "<td headers=\"id_1h\">"},
         {"name="}},
        {"entity references become characters",
         page("<p title=\"a&nbsp;b\">&nbsp;&eacute;&mdash;&lt;&amp;&quot;&apos;</p>"),
         {"<p title=\"a\u00A0b\">\u00A0\u00E9\u2014&lt;&amp;\"'</p>"},
         {"&nbsp;", "&eacute;", "&mdash;"}},
        {"quoted font names in the rules the cleaning made are unescaped",
         page("<p class=\"sec1\">x</p>",
              "<style type=\"text/css\">/*<![CDATA[*/\n  p.sec1 {font-family: &quot;Courier New&quot;; x: &#34;&#x22;}\n"
              "  p.own {content: \"&amp;\"}\n/*]]>*/</style>"),
         {"p.sec1 {font-family: \"Courier New\"; x: \"\"}", "p.own {content: \"&amp;\"}"},
         {"&quot;"}},
        {"elements a page may not hold give way to their content",
         page("<form action=\"x\"><p>in <input type=\"text\" name=\"q\"/>form</p></form>"
              "<p><font color=\"red\">red</font> <bdo>no direction</bdo></p><ul></ul><table></table>"),
         {"<p>in form</p>", "<p>red no direction</p>"},
         {"<form", "<input", "<font", "<bdo", "<ul", "<table"}},
        {"elements a page may not hold keep their ids as divs or spans, for the links to them",
         page("<section id=\"s1\" class=\"c\"><h2>T</h2><p>x <mark id=\"m\">y</mark> <mark>z</mark></p></section>"
              "<p><a href=\"#s1\">to s1</a> <a href=\"#m\">to m</a></p>"),
         {"<div class=\"c\" id=\"s1\"><h2>T</h2>", "<span id=\"m\">y</span> z</p>", "href=\"#s1\"", "href=\"#m\""},
         {"<section", "<mark"}},
        {"a body with nothing left to show keeps an empty block",
         page("<ul></ul>"),
         {"<body><div/></body>"},
         {"<ul"}},
        {"head elements in the body go to the head",
         page("<p>x</p><style type=\"text/css\">p {}</style><title>second</title>"),
         {"<style type=\"text/css\">p {}</style></head>", "<p>x</p>"},
         {"second"}},
        {"values are repaired where they can be, else dropped",
         page("<p dir=\"RTL\">x</p><p dir=\"sideways\">y</p><p lang=\"en_US\" xml:lang=\"de DE\">z</p>"
              "<p><a href=\"#t\" id=\"t\" rel=\" next  page \" rev=\"  \" hreflang=\"fr\">l</a></p>",
              "<meta name=\"Generator Program\" content=\"x\"/><meta name=\"Author\" content=\"y\"/>"),
         {"<p dir=\"rtl\">x</p>", "<p>y</p>", "<p lang=\"en-US\">z</p>", "hreflang=\"fr\"", "rel=\"next page\"",
          "<meta content=\"y\" name=\"Author\"/>"},
         {"sideways", "rev=", "de DE", "Generator"}},
        {"a page in another namespace than XHTML's moves into it",
         "<?xml version=\"1.0\"?>\n<html xmlns=\"http://www.w3.org/1999/xhTml\"><head><title>t</title></head>"
         "<body><p align=\"center\">x</p>text</body></html>",
         {"<html xmlns=\"http://www.w3.org/1999/xhtml\">", "<p style=\"text-align: center\">x</p><div>text</div>"},
         {"xhTml"}},
        {"other namespaces stay as they are",
         page("<div><svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" onload=\"x\"><rect width=\"5\"/></svg></div>"),
         {"<svg xmlns=\"http://www.w3.org/2000/svg\" onload=\"x\" width=\"10\"><rect width=\"5\"/></svg>"},
         {}},
    };
    // The steps depend on their order: makeValidXhtml changes the document itself, so the check
    // and the serializing have to come after it, and the text they yield is both searched and fed
    // to the second pass.
    for (const RepairCase& c : cases) {
        // All cases fail at the same few lines, so the trace is what tells which one did.
        SCOPED_TRACE(c.name);
        const epub::DocumentPtr document = epub::parseCleanedXhtml(c.page);
        // ASSERT leaves the whole test when parsing gave nothing, since the next lines dereference
        // the document; the EXPECTs below let the remaining cases run.
        ASSERT_TRUE(document);
        epub::makeValidXhtml(*document);
        // The empty string means that no fault was found. This looks at the whole page, where the
        // fragments below only cover what the case is about.
        EXPECT_EQ(epub::xhtmlValidityFault(*document), "");
        const std::string text = epub::serializeDocument(*document);
        // Each fragment is looked for on its own, so the order of the list says nothing about the
        // order in the page; where order matters, as with row groups, a single fragment spans the
        // elements concerned.
        for (const std::string& expected : c.present) EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
        for (const std::string& unexpected : c.absent) EXPECT_EQ(text.find(unexpected), std::string::npos) << unexpected << "\n" << text;
        // Holds for each case, whatever it is about: the pattern matches an ampersand followed by
        // a letter unless one of XML's five names and a semicolon come next. So &nbsp; is found,
        // while &amp; and &#160; are not, and neither is &amp;nbsp;, which is the plain text of a
        // reference.
        EXPECT_FALSE(std::regex_search(text, kNamedReference)) << text;

        // A second pass finds nothing more to do.
        const epub::DocumentPtr again = epub::parseCleanedXhtml(text);
        // The written text must itself be readable as a page, or there would be nothing to run the
        // second pass on.
        ASSERT_TRUE(again);
        epub::makeValidXhtml(*again);
        // Compared with the text of the first pass, not with the page given, which the first pass
        // was meant to change. It would differ if a repair took its own result for a fault, for
        // instance by renaming a_2 again or wrapping a div it had added in another.
        EXPECT_EQ(epub::serializeDocument(*again), text);
    }
}

// No repair runs here; the pages go to the check as they were parsed. The part before the colon
// names the element at fault: for content in the wrong place that is the container, as in "body:
// holds text", and for attributes their owner. With two ids "a" the message comes from the second
// p, the one that repeats it.
TEST_F(XhtmlValidityTest, TheCheckFindsEachFault) {
    // The page comes first, the exact message second. The faults have to survive parsing to be
    // found: a p within a p is well-formed XML, so it reaches the check nested as written, where
    // an HTML parser would have closed the outer one.
    const std::pair<std::string, std::string> cases[] = {
        {page("text"), "body: holds text"},
        {page("<p align=\"center\">x</p>"), "p: carries align"},
        {page("<p><img src=\"a.png\"/></p>"), "img: lacks alt"},
        {page("<p id=\"a\">1</p><p id=\"a\">2</p>"), "p: repeats the id a"},
        {page("<p id=\"1a\">1</p>"), "p: the id \"1a\" is no name"},
        {page("<ul></ul>"), "ul: holds no element"},
        {page("<p dir=\"up\">x</p>"), "p: dir=\"up\""},
        {page("<p lang=\"en_GB\">x</p>"), "p: lang=\"en_GB\""},
        {page("<p><a href=\"#x\" rel=\"\">x</a></p>"), "a: rel=\"\""},
        {page("<script type=\"text/javascript\">x</script>"), "body: holds script"},
        {page("<p><font>x</font></p>"), "p: holds font"},
        {page("<p><p>x</p></p>"), "p: holds p"},
        {page("<table><thead><tr><td>h</td></tr></thead><tr><td>x</td></tr></table>"), "table: holds rows beside row groups"},
        {page("<p>x</p>", "<title>again</title>"), "head: holds a second title"},
        {page("<p><a href=\"javascript:go()\">x</a></p>"), "a: href=\"javascript:go()\""},
    };
    for (const auto& [text, fault] : cases) {
        const epub::DocumentPtr document = epub::parseCleanedXhtml(text);
        ASSERT_TRUE(document) << text;
        // Equality, not a search within the message: a page that had another fault reported in
        // place of the intended one would fail here, so a new case should hold just the fault it
        // names.
        EXPECT_EQ(epub::xhtmlValidityFault(*document), fault) << text;
    }
    // Pages are parsed with their entities as characters; a reference left in a document is no
    // XHTML a reader without the DTD can read.
    const epub::DocumentPtr document = epub::parseCleanedXhtml(page("<p>x</p>"));
    // The reference has to be made by hand, as parsing does not leave one behind. It is created by
    // the same document it is appended to, which the DOM demands, and ends up after the text "x".
    epub::firstElement(document.get(), u"p")->appendChild(document->createEntityReference(u"nbsp"));
    // This message names the reference alone, without the element and colon that the messages in
    // the table start with.
    EXPECT_EQ(epub::xhtmlValidityFault(*document), "entity reference &nbsp;");
}

// What a page keeps differs by version: an EPUB 2 page keeps to XHTML 1.1, an EPUB 3 page to
// HTML5 as epubcheck reads it, where what an element may hold depends on where it stands.
TEST_F(XhtmlValidityTest, EachVersionKeepsWhatItsPagesMayHold) {
    const std::vector<std::string> webAddresses = {
        "href=\"https://e.org/a.html#x\"", "href=\"http://e.org/\"", "cite=\"https://e.org/q\"",
        "href=\"//localhost/l.html\"", "xlink:href=\"https://e.org/s\"", "<image height=\"5\" href=\"https://e.org/i.png\""};
    // The four lists have the same type, so a case that fills them in the wrong order still
    // compiles; they come as present for EPUB 2, present for EPUB 3, then absent for EPUB 2,
    // absent for EPUB 3.
    const struct {
        const char* name;
        std::string page;
        // The two often part ways on one page. A link in a p loses its inner div in both, while a
        // link in a div keeps it for EPUB 3 only. A height of 60px stays as written for EPUB 2 and
        // becomes 60 for EPUB 3, where a width of " 12.5 " becomes 12 and one of 50% moves into
        // the style. A link with a script URL stays as a bare a for EPUB 2 and gives way to its
        // text for EPUB 3.
        std::vector<std::string> epub2, epub3;  // in the page made valid for each version
        // An empty list asks for nothing beyond what each case is held to: no fault reported and a
        // second pass without effect.
        std::vector<std::string> notEpub2, notEpub3;
    } cases[] = {
        {"sections, figures and their parts",
         page("<header><h1>T</h1></header><main><article id=\"a\"><section id=\"s\"><h2>S</h2><p>x</p></section>"
              "<aside><p>n</p></aside><figure><img src=\"a.png\" alt=\"a\"/><figcaption>c</figcaption></figure>"
              "<details><summary>more</summary><p>d</p></details></article></main>"
              "<nav><ul><li>l</li></ul></nav><footer><p>f</p></footer>"),
         {"<div id=\"a\"><div id=\"s\"><h2>S</h2>", "<img alt=\"a\" src=\"a.png\"/>c"},
         {"<header><h1>T</h1></header><main><article id=\"a\"><section id=\"s\"><h2>S</h2><p>x</p></section>",
          "<aside><p>n</p></aside>", "<figure><img alt=\"a\" src=\"a.png\"/><figcaption>c</figcaption></figure>",
          "<details><summary>more</summary><p>d</p></details>", "<nav><ul><li>l</li></ul></nav>", "<footer><p>f</p></footer>"},
         {"<section", "<article", "<aside", "<figure", "<figcaption", "<header", "<footer", "<main", "<nav", "<details"},
         {}},
        {"phrasing of HTML5",
         page("<p><mark>m</mark> <time datetime=\"2024-01-01\">t</time> <data value=\"7\">d</data> <bdi>b</bdi> x<wbr/>y</p>"),
         {"<p>m t d b xy</p>"},
         {"<mark>m</mark>", "<time datetime=\"2024-01-01\">t</time>", "<data value=\"7\">d</data>", "<bdi>b</bdi>", "x<wbr/>y"},
         {"<mark", "<time"},
         {}},
        {"a link among text holds text, one among blocks blocks",
         page("<p><a href=\"#x\"><div>in text</div></a></p><div><a href=\"#x\"><div>among blocks</div></a></div>"),
         {"<p><a href=\"#x\">in text</a></p>"},
         {"<p><a href=\"#x\">in text</a></p>", "<div><a href=\"#x\"><div>among blocks</div></a></div>"},
         {"<a href=\"#x\"><div>"},
         {"<a href=\"#x\"><div>in text"}},
        {"roles, ARIA and hidden where the element may have them",
         page("<p role=\"note\" aria-label=\"n\" hidden=\"hidden\">x</p><article role=\"doc-chapter\"><p>c</p></article>"),
         {"<p>x</p>"},
         {"<p aria-label=\"n\" hidden=\"hidden\" role=\"note\">x</p>", "<article><p>c</p></article>"},
         {"role=", "aria-label"},
         {"doc-chapter"}},
        {"id references lose the ids no element has",
         page("<p id=\"t\">x</p><p aria-describedby=\"t gone\">y</p>"),
         {"<p>y</p>"},
         {"<p aria-describedby=\"t\">y</p>"},
         {"aria-describedby"},
         {"gone"}},
        {"a form shows its controls as their text in both versions",
         page("<form action=\"x\"><p><label for=\"i\">Name</label> <input id=\"i\" value=\"Ann\"/> <button>Go</button></p></form>"),
         {"<p><span>Name</span> <span id=\"i\">Ann</span> <span>Go</span></p>"},
         {"<p><span>Name</span> <span id=\"i\">Ann</span> <span>Go</span></p>"},
         {"<form", "<input", "<button", "<label"},
         {"<form", "<input", "<button", "<label"}},
        {"a reference that runs a script goes in both versions",
         page("<p><a href=\"javascript:alert(1)\">x</a> <a href=\"http://e.org/\">y</a></p>"),
         {"<p><a>x</a> <a href=\"http://e.org/\">y</a></p>"},
         {"<p>x <a href=\"http://e.org/\">y</a></p>"},
         {"javascript"},
         {"javascript"}},
        {"a remote reference without a scheme gets the web page's, in SVG too; others stay",
         page("<p><a href=\"//e.org/a.html#x\">a</a> <a href=\"http://e.org/\">b</a> <q cite=\"\\\\e.org\\q\">q</q> "
              "<a href=\"//localhost/l.html\">l</a></p><div><svg xmlns=\"http://www.w3.org/2000/svg\" "
              "xmlns:xlink=\"http://www.w3.org/1999/xlink\"><a xlink:href=\"//e.org/s\"><rect width=\"5\"/></a>"
              "<image href=\"//e.org/i.png\" width=\"5\" height=\"5\"/></svg></div>"),
         webAddresses,
         webAddresses,
         {"\"//e.org", "\\"},
         {"\"//e.org", "\\"}},
        {"sizes in pixels are digits alone in HTML5; a percentage is a style",
         page("<p><img src=\"a.png\" alt=\"a\" height=\"60px\" width=\"50%\"/><img src=\"b.png\" alt=\"b\" width=\" 12.5 \"/></p>"),
         {"<img alt=\"a\" height=\"60px\" src=\"a.png\" width=\"50%\"/>"},
         {"<img alt=\"a\" height=\"60\" src=\"a.png\" style=\"width: 50%\"/>", "<img alt=\"b\" src=\"b.png\" width=\"12\"/>"},
         {},
         {"width=\"50%\""}},
        {"a canvas without a script shows only what it holds",
         page("<div><canvas id=\"c\" width=\"9\" height=\"9\"></canvas><canvas width=\"9\" height=\"9\"><p>drawn</p></canvas></div>"),
         {"<p>drawn</p></div>"},
         {"<div><canvas height=\"9\" width=\"9\"><p>drawn</p></canvas></div>"},
         {"<canvas"},
         {"id=\"c\""}},
        {"what HTML5 requires that XHTML 1.1 does not",
         page("<p><img src=\"a.png\" alt=\"a\" usemap=\"#m\"/><map id=\"m\"><area href=\"#t\" alt=\"t\"/></map></p>",
              "<link rel=\"icon\"/>"),
         {"<link rel=\"icon\"/>", "<map id=\"m\">"},
         {"<map id=\"m\" name=\"m\">"},
         {},
         {"<link"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const epub::EpubVersion version : {epub::EpubVersion::Epub2, epub::EpubVersion::Epub3}) {
            const bool epub3 = version == epub::EpubVersion::Epub3;
            // Nested in the trace of the case, so a failure names both the case and the version.
            SCOPED_TRACE(epub3 ? "EPUB 3" : "EPUB 2");
            // Parsed anew for each version, because the repair alters the document: after the EPUB
            // 2 pass the sections and figures that EPUB 3 keeps would already be gone.
            const epub::DocumentPtr document = epub::parseCleanedXhtml(c.page);
            ASSERT_TRUE(document);
            epub::makeValidXhtml(*document, version);
            // The check must be given the version the page was repaired for, as the two allow
            // different content.
            EXPECT_EQ(epub::xhtmlValidityFault(*document, version), "");
            const std::string text = epub::serializeDocument(*document);
            // The bare `epub3` is the flag of this round; c.epub3 is the list of the case.
            for (const std::string& expected : epub3 ? c.epub3 : c.epub2)
                EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
            for (const std::string& unexpected : epub3 ? c.notEpub3 : c.notEpub2)
                EXPECT_EQ(text.find(unexpected), std::string::npos) << unexpected << "\n" << text;
            const epub::DocumentPtr again = epub::parseCleanedXhtml(text);
            ASSERT_TRUE(again);
            // Again the same version: an EPUB 2 pass over the EPUB 3 text would turn its sections
            // into divs, and the comparison would fail for no fault of the repair.
            epub::makeValidXhtml(*again, version);
            EXPECT_EQ(epub::serializeDocument(*again), text);
        }
    }
}

// These are faults by the EPUB 3 rules. Some are no fault for EPUB 2: the previous test expects
// the link without an href to stay in an EPUB 2 page.
TEST_F(XhtmlValidityTest, TheCheckOfAnHtml5PageFindsEachFault) {
    // The page with the acronym also shows what is allowed: its section comes first and must draw
    // no report. The canvas holds a single space, which does not count as something to show.
    const std::pair<std::string, std::string> cases[] = {
        {page("<p><a href=\"#x\"><div>d</div></a></p>"), "a: holds div"},
        {page("<p>x</p>", "<link rel=\"icon\"/>"), "head: holds link"},
        {page("<section><p>x</p></section><p><acronym>a</acronym></p>"), "p: holds acronym"},
        {page("<p><a href=\"#x\" role=\"doc-chapter\">x</a></p>"), "a: role=\"doc-chapter\""},
        {page("<div><canvas width=\"9\" height=\"9\"> </canvas></div>"), "canvas: holds nothing to show without a script"},
    };
    for (const auto& [text, fault] : cases) {
        const epub::DocumentPtr document = epub::parseCleanedXhtml(text);
        ASSERT_TRUE(document) << text;
        // The version is passed explicitly, since the tests that leave it out expect elements such
        // as section to be replaced.
        EXPECT_EQ(epub::xhtmlValidityFault(*document, epub::EpubVersion::Epub3), fault) << text;
    }
}

}  // namespace
