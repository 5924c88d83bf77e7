// Well-formed XHTML pages read as XML and written again as plain markup for the cleaning.
#include "markup/xhtml/XmlPageReading.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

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
        {"entities that expand without end",
         "<!DOCTYPE html [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
         "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
         "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"><!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">]>"
         "<html xmlns=\"http://www.w3.org/1999/xhtml\">&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;</html>", ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(epub::rewrittenXmlPage(k.page), k.written);
    }
}

}  // namespace
