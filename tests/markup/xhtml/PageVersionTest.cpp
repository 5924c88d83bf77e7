// What a valid page becomes for each version of EPUB, and what the package learns of it.
#include "markup/xhtml/PageVersion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "markup/xhtml/AccessibleMarkup.h"
#include "markup/xhtml/PageFeatures.h"
#include "markup/xhtml/XhtmlParsing.h"
#include "markup/xhtml/XhtmlValidity.h"
#include "markup/xml/XhtmlSerializing.h"
#include "support/TestSupport.h"

namespace {

// Used both to build the pages and to recognise the type in what is saved for EPUB 2, so the
// serializer has to write it back exactly like this.
const std::string kXhtml11Type =
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" \"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">";

// `head` is markup placed after the title. No language is set on the root, so the one in a saved
// page comes from the fallback that saved() passes.
std::string page(const std::string& body, const std::string& head = "") {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + kXhtml11Type +
           "\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>t</title>" + head + "</head><body>" + body +
           "</body></html>";
}

// The page saved as the book of `version` saves it, without the line breaks between elements.
std::string saved(const std::string& text, epub::EpubVersion version) {
    const epub::DocumentPtr document = epub::parseCleanedXhtml(text);
    // A page that does not parse yields this text, so the searches for expected strings fail with
    // a readable message and no null document is dereferenced.
    if (!document) return "(no document)";
    // The three steps run in this order on one document: made valid for the version, given
    // language and title, then put into the version's form. Forming comes last, so it also has to
    // keep what makeAccessible added, as the first row checks with lang and xml:lang.
    epub::makeValidXhtml(*document, version);
    epub::makeAccessible(*document, u"en", u"Book");
    epub::formPageFor(*document, version);
    std::string out = epub::serializeDocument(*document);
    // Each round joins one pair of tags parted by a line break and searches again from the start;
    // it ends because the text gets shorter each time. The expected "?><!DOCTYPE html><html"
    // depends on it.
    for (std::size_t at; (at = out.find(">\n<")) != std::string::npos;) out.erase(at + 1, 1);
    return out;
}

class PageVersionTest : public testsupport::PrivateTempTest {};

// EPUB 2 keeps the XHTML 1.1 page as it is; EPUB 3 gives it the document type of HTML5, and what
// HTML5 no longer has its HTML5 form, keeping the language and namespace.
TEST_F(PageVersionTest, Epub3PagesAreHtml5InXmlSyntax) {
    const struct {
        const char* name;
        std::string page;
        // Looked for in the EPUB 3 page only. Style made from an attribute or element goes in
        // front of the author's, so big with "color: red" gives "font-size: larger; color: red".
        // Where both set the same property the author's alone remains: align="center" beside
        // "text-align: right" leaves just the latter. A border of 0 turns into style, while a
        // border of 1 stays an attribute.
        std::vector<std::string> present;
        // Also for the EPUB 3 page only. The equals sign in "align=" keeps it from matching
        // "text-align: left" in a style, and the bracket in "<big" limits that one to the tag.
        std::vector<std::string> absent;
    } cases[] = {
        {"document type, language and namespace", page("<p>x</p>"),
         {"?><!DOCTYPE html><html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\" xml:lang=\"en\">"}, {"XHTML 1.1"}},
        {"acronym, tt and big", page("<p><acronym title=\"t\">T</acronym> <tt>code</tt> <big style=\"color: red\">B</big></p>"),
         {"<abbr title=\"t\">T</abbr>", "<span style=\"font-family: monospace\">code</span>",
          "<span style=\"font-size: larger; color: red\">B</span>"},
         {"acronym", "<tt", "<big"}},
        {"presentation of cells as style, the author's style first",
         page("<table><tr><td align=\"left\" valign=\"top\" style=\"width: 5%\">a</td>"
              "<th align=\"center\" style=\"text-align: right\">b</th></tr></table>"),
         {"<td style=\"text-align: left; vertical-align: top; width: 5%\">a</td>", "<th style=\"text-align: right\">b</th>"},
         {"align=", "valign="}},
        {"what tables no longer say",
         page("<table summary=\"s\" border=\"0\" cellpadding=\"2\" cellspacing=\"0\" width=\"50%\" frame=\"box\" "
              "rules=\"all\"><tr><td abbr=\"a\" axis=\"x\" scope=\"row\">a</td></tr></table>"
              "<table border=\"1\"><tr><td>b</td></tr></table>"),
         {"<table style=\"border: 0; width: 50%\"><tr><td>a</td>", "<table border=\"1\">"},
         {"summary", "cellpadding", "cellspacing", "frame=", "rules=", "abbr=", "axis=", "scope="}},
        {"meta elements HTML5 knows stay", page("<p>x</p>", "<meta name=\"keywords\" content=\"k\"/><meta content=\"4pz9jq\"/>"
                                                           "<meta http-equiv=\"Pragma\" content=\"no-cache\"/>"),
         {"<meta content=\"k\" name=\"keywords\"/>"}, {"4pz9jq", "Pragma"}},
        {"links and pictures", page("<p><a href=\"#x\" charset=\"utf-8\" rev=\"prev\" id=\"x\">a</a>"
                                    "<img src=\"p.png\" alt=\"p\" longdesc=\"d.html\"/></p>"),
         {"<a href=\"#x\" id=\"x\">a</a>", "<img alt=\"p\" src=\"p.png\"/>"}, {"charset", "rev=", "longdesc"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each call parses the text afresh, so the changes made for one version cannot reach the
        // page of the other.
        const std::string epub2 = saved(c.page, epub::EpubVersion::Epub2);
        EXPECT_NE(epub2.find(kXhtml11Type), std::string::npos) << epub2;
        const std::string epub3 = saved(c.page, epub::EpubVersion::Epub3);
        for (const std::string& expected : c.present) EXPECT_NE(epub3.find(expected), std::string::npos) << expected << "\n" << epub3;
        for (const std::string& unexpected : c.absent) EXPECT_EQ(epub3.find(unexpected), std::string::npos) << unexpected << "\n" << epub3;
    }
}

TEST_F(PageVersionTest, FeaturesAreWhatThePageHoldsAndLoads) {
    const struct {
        const char* name;
        std::string body;
        // What pageFeatures should report. MathML and SVG count as elements in the page: the word
        // "math" in a span or an img naming an .svg file sets neither. `remote` is for what the
        // page loads from another host, by an image source, one starting with two slashes
        // included, or by url() in a style; a link to another host leaves it false.
        bool mathml, svg, remote;
    } cases[] = {
        {"text", "<p>x</p>", false, false, false},
        {"MathML", "<p><math xmlns=\"http://www.w3.org/1998/Math/MathML\"><mi>x</mi></math></p>", true, false, false},
        {"math outside MathML's namespace", "<p><span>math</span></p>", false, false, false},
        {"inline SVG", "<div><svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1\" height=\"1\"/></div>", false, true, false},
        {"a picture of SVG is no inline SVG", "<p><img src=\"a.svg\" alt=\"\"/></p>", false, false, false},
        {"remote picture", "<p><img src=\"https://example.org/a.png\" alt=\"\"/></p>", false, false, true},
        {"host-relative picture", "<p><img src=\"//example.org/a.png\" alt=\"\"/></p>", false, false, true},
        {"remote background", "<p style=\"background: url('http://example.org/b.png')\">x</p>", false, false, true},
        {"remote link leads, loads nothing", "<p><a href=\"http://example.org/\">a</a></p>", false, false, false},
        {"local picture", "<p><img src=\"../Images/a.png\" alt=\"\"/></p>", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The page is read as parsed, without the validity, accessibility and version steps that
        // saved() runs, so the flags depend on the row's markup alone.
        const epub::DocumentPtr document = epub::parseCleanedXhtml(page(c.body));
        ASSERT_TRUE(document);
        const epub::PageFeatures features = epub::pageFeatures(*document);
        // The flags are checked one by one without stopping, so a failing row shows every flag
        // that is wrong.
        EXPECT_EQ(features.mathml, c.mathml);
        EXPECT_EQ(features.svg, c.svg);
        EXPECT_EQ(features.remoteResources, c.remote);
    }
}

}  // namespace
