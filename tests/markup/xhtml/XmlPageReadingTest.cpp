// Well-formed XHTML pages read as XML and written again as plain markup for the cleaning.
#include "markup/xhtml/XmlPageReading.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "markup/html/MarkupLimits.h"
#include "support/TestSupport.h"

namespace {

using epub::XmlPageOutcome;
using testsupport::repeated;

std::string xhtml(const std::string& doctype, const std::string& body) {
    return doctype + "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>t</title></head><body>" + body +
           "</body></html>";
}

TEST(XmlPageReading, XhtmlInAnyPrefixBecomesPlainMarkup) {
    struct Case {
        const char* name;
        std::string page;
        std::string written;  // empty: not read as XML
    };
    const std::vector<Case> cases = {
        {"prefixed", "<?xml version=\"1.0\"?><!DOCTYPE x:html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" \"none.dtd\">"
                     "<x:html xmlns:x=\"http://www.w3.org/1999/xhtml\"><x:head><x:title>T&amp;&eacute;</x:title></x:head>"
                     "<x:body><x:p x:class=\"c\" id=\"i\">a<x:br/>b<x:img src=\"p.png\" alt=\"\"/></x:p><?pi x?></x:body></x:html>",
         "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>T&amp;\xC3\xA9</title></head>"
         "<body><p id=\"i\" class=\"c\">a<br />b<img alt=\"\" src=\"p.png\" /></p></body></html>"},
        {"empty elements are closed", "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><div id=\"a\"/><p>after</p>"
                                      "<!--note--></body></html>",
         "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><div id=\"a\"></div><p>after</p><!--note--></body></html>"},
        {"other namespaces stay declared, SVG and MathML as HTML writes them",
         "<h:html xmlns:h=\"http://www.w3.org/1999/xhtml\"><h:body>"
         "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:l=\"http://www.w3.org/1999/xlink\">"
         "<image l:href=\"a.png\"/></svg><h:p xml:lang=\"en\">x<m:math xmlns:m=\"http://www.w3.org/1998/Math/MathML\">"
         "<m:mi>y</m:mi></m:math><o:z xmlns:o=\"urn:o\"/></h:p></h:body></h:html>",
         "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><svg xmlns=\"http://www.w3.org/2000/svg\">"
         "<image xmlns:xlink=\"http://www.w3.org/1999/xlink\" xlink:href=\"a.png\"></image></svg>"
         "<p xml:lang=\"en\">x<math xmlns=\"http://www.w3.org/1998/Math/MathML\"><mi>y</mi></math>"
         "<o:z xmlns:o=\"urn:o\"></o:z></p></body></html>"},
        {"style text stays as it is", "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><style>a &gt; b {}</style></head></html>",
         "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><style>a > b {}</style></head></html>"},
        {"style text with an empty xmlns stays as it is",
         "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><style xmlns=\"\">a &gt; b {}</style></head></html>",
         "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><style>a > b {}</style></head></html>"},
        {"no namespace", "<html><body><p>x</p></body></html>", ""},
        {"not well-formed", "<html xmlns=\"http://www.w3.org/1999/xhtml\"><p>x</html>", ""},
        {"plain text", "just text", ""},
        {"an external entity is not fetched",
         "<!DOCTYPE html [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><html xmlns=\"http://www.w3.org/1999/xhtml\">&e;</html>", ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(epub::readXmlPage(k.page).text, k.written);
    }
}

// A document type without an internal subset takes the entity declarations parsed once for all
// pages; with one, even an empty one, they are parsed for the page. Both read a page alike: pages
// of named entities in text and attributes, and the handbook's (their document type is XHTML 1.0's).
TEST(XmlPageReading, SharedDeclarationsReadPagesAsDeclarationsParsedForThePage) {
    const std::string doctype = "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
                                "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\"";
    std::vector<std::string> pages = {
        xhtml(doctype + ">", "<p title=\"&hellip;&euro;\">&eacute;&nbsp;&mdash;&lt;&amp;&copy;&#169;&szlig;&Omega;</p>"),
        xhtml("<?xml version=\"1.0\"?>\n" + doctype + ">", "<!--&amp;--><p>&bogus;</p>"),
    };
    for (const std::string& name : testsupport::handbookPages(20)) pages.push_back(testsupport::readFile(name));
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const std::string& page = pages[i];
        SCOPED_TRACE(page.substr(0, 200));
        const std::size_t at = page.find(doctype);
        ASSERT_NE(at, std::string::npos);
        std::string ownSubset = page;
        ownSubset.insert(ownSubset.find('>', at), " [ ]");
        const epub::XmlPage shared = epub::readXmlPage(page), own = epub::readXmlPage(ownSubset);
        if (i == 0) {
            EXPECT_EQ(shared.outcome, XmlPageOutcome::Rewritten);
        }
        EXPECT_EQ(shared.outcome, own.outcome);
        EXPECT_EQ(shared.text, own.text);
    }
}

// A root is in the XHTML namespace by the xmlns attribute written in the page, not by the
// defaults of a document type: a page without one is HTML, read as XML or not.
TEST(XmlPageReading, OnlyANamespaceWrittenInThePageMakesItXml) {
    const std::string body = "<head><title>t</title></head><body><p>x<br/></p></body></html>";
    const std::pair<std::string, XmlPageOutcome> cases[] = {
        {"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
         "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\"><html>" + body, XmlPageOutcome::NotXhtml},
        {"<!DOCTYPE html [<!ATTLIST html xmlns CDATA #FIXED \"http://www.w3.org/1999/xhtml\">]><html>" + body,
         XmlPageOutcome::NotXhtml},
        {"<html xmlns=\"http://www.w3.org/1999/xhtml\">" + body, XmlPageOutcome::Rewritten},
        {"<!DOCTYPE html><html>" + body, XmlPageOutcome::NotXhtml},
        {"<html>" + body, XmlPageOutcome::NotXhtml},
    };
    for (const auto& [page, outcome] : cases) EXPECT_EQ(epub::readXmlPage(page).outcome, outcome) << page;
}

// What a page's declarations would expand to is counted before anything is expanded; past a
// few times the page's size (or the floor, for small pages) the page is refused.
TEST(XmlPageReading, PagesWhoseDeclarationsExpandTooFarAreRefused) {
    const std::string wide = "<!DOCTYPE html [<!ENTITY e \"" + std::string(100000, 'x') + "\">]>";
    const std::string laughs =
        "<!DOCTYPE html [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
        "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"><!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">]>";
    const std::string defaults = "<!DOCTYPE html [<!ENTITY e \"" + std::string(10000, 'x') +
                                 "\"><!ATTLIST p title CDATA \"&e;\">]>";
    struct Case {
        const char* name;
        std::string page;
        XmlPageOutcome outcome;
    };
    const std::vector<Case> cases = {
        {"one wide entity, used 2 000 times", xhtml(wide, "<p>" + repeated("&e;", 2000) + "</p>"), XmlPageOutcome::ExpandsTooFar},
        {"the same in attribute values", xhtml(wide, repeated("<p title=\"&e;&e;\">x</p>", 20)), XmlPageOutcome::ExpandsTooFar},
        {"entities of entities", xhtml(laughs, "<p>&f;</p>"), XmlPageOutcome::ExpandsTooFar},
        {"a default attribute on every paragraph", xhtml(defaults, repeated("<p>x</p>", 200)), XmlPageOutcome::ExpandsTooFar},
        {"within the floor", xhtml(wide, "<p>&e;&e;&e;&e;&e;&e;&e;&e;</p>"), XmlPageOutcome::Rewritten},
        {"within a few times the page's size", xhtml("<!DOCTYPE html [<!ENTITY e \"the harbour\">]>",
                                                      "<p>" + repeated("&e; ", 300000) + "</p>"), XmlPageOutcome::Rewritten},
        {"an external entity is not fetched",
         xhtml("<!DOCTYPE html [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>", "<p>&e;</p>"), XmlPageOutcome::NotXhtml},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const epub::XmlPage read = epub::readXmlPage(k.page);
        EXPECT_EQ(read.outcome, k.outcome);
        if (read.outcome == XmlPageOutcome::ExpandsTooFar) {
            EXPECT_EQ(read.text, "");
        }
        EXPECT_GE(read.expansionLimit, 8 * k.page.size());
        EXPECT_LE(read.text.size(), k.page.size() + read.expansionLimit);
    }
}

// A page nested deeper than the cleaning keeps is left to the cleaning, which cuts its nesting
// (empty elements before the nesting end where they start); an element keeps its first
// attributes, and the reading says how many elements lost some.
TEST(XmlPageReading, DeepPagesGoToTheCleaningAndElementsKeepTheirFirstAttributes) {
    const int depth = static_cast<int>(epub::kMaxNestingDepth) - 2;  // below html and body
    EXPECT_EQ(epub::readXmlPage(xhtml("", repeated("<div>", depth) + "x" + repeated("</div>", depth))).outcome,
              XmlPageOutcome::Rewritten);
    EXPECT_EQ(epub::readXmlPage(xhtml("", repeated("<br/>", 10) + repeated("<div>", depth) + "x" + repeated("</div>", depth)))
                  .outcome,
              XmlPageOutcome::Rewritten);
    EXPECT_EQ(epub::readXmlPage(xhtml("", repeated("<div>", depth + 1) + "x" + repeated("</div>", depth + 1))).outcome,
              XmlPageOutcome::NotXhtml);

    std::string attributes;
    for (std::size_t i = 0; i < 5000; ++i) attributes += " a" + std::to_string(i) + "=\"v\"";
    const epub::XmlPage read = epub::readXmlPage(xhtml("", "<p" + attributes + ">x</p><p" + attributes + ">y</p>"));
    ASSERT_EQ(read.outcome, XmlPageOutcome::Rewritten);
    EXPECT_EQ(read.elementsCut, 2u);
    const std::string first = read.text.substr(0, read.text.find(">x</p>"));
    for (std::size_t i = 0; i < epub::kMaxAttributes; ++i)
        EXPECT_NE(first.find(" a" + std::to_string(i) + "="), std::string::npos) << i;
    EXPECT_EQ(read.text.find(" a" + std::to_string(epub::kMaxAttributes) + "="), std::string::npos);
}

}  // namespace
