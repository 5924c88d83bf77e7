// The XML writer: escaping and quoting in each style, the forms of empty elements, namespace
// declarations made once where they are in scope, and the tag-per-line layout of the package.
#include "markup/xml/XmlWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using epub::XmlWriter;
using Style = XmlWriter::Style;

TEST(XmlWriter, EscapesTextAndValuesAsEachStyleHasThem) {
    struct Case {
        Style style;
        bool attribute;
        std::string in;
        std::string out;
        XmlWriter::References references = XmlWriter::References::Escaped;
    };
    const std::string all = "a&b<c>d\"e'f\tg\nh\ri";
    const std::vector<Case> cases = {
        {Style::Page, false, all, "a&amp;b&lt;c&gt;d\"e'f\tg\nh&#xD;i"},
        {Style::Page, true, all, "a&amp;b&lt;c>d&quot;e'f&#x9;g&#xA;h&#xD;i"},
        {Style::Package, false, all, "a&amp;b&lt;c&gt;d&quot;e'f\tg\nh&#13;i"},
        {Style::Package, true, all, "a&amp;b&lt;c&gt;d&quot;e'f&#9;g&#10;h&#13;i"},
        // What XML cannot hold the package leaves out; the rest of UTF-8 stays as it is.
        {Style::Package, false, std::string("x\0y\x01z\x1F", 6) + "\xEF\xBF\xBE\xEF\xBF\xBF\xEF\xBF\xBD\xC3\xA9\xF0\x9F\x98\x80",
         "xyz\xEF\xBF\xBD\xC3\xA9\xF0\x9F\x98\x80"},
        // Text as HTML holds it keeps its references; an ampersand that begins none is escaped.
        {Style::Page, false, "&eacute; &#233; &#xE9; & &; &#; &#x; &1; &a b&c", "&eacute; &#233; &#xE9; &amp; &amp;; "
         "&amp;#; &amp;#x; &amp;1; &amp;a b&amp;c", XmlWriter::References::Kept},
        {Style::Page, true, "a&amp;b&c\"", "a&amp;b&amp;c&quot;", XmlWriter::References::Kept},
    };
    for (const Case& c : cases) {
        std::string out;
        XmlWriter::appendEscaped(out, c.in, c.style, c.attribute, c.references);
        EXPECT_EQ(out, c.out) << (c.style == Style::Page ? "page " : "package ") << (c.attribute ? "value" : "text");
    }
}

TEST(XmlWriter, PagesFlowWithEmptyElementsInTheFormAsked) {
    XmlWriter writer(Style::Page);
    writer.markup("<?xml version=\"1.0\"?>\n");
    writer.startElement("html");
    writer.attribute("lang", "en");
    writer.startElement("br");
    writer.endElement();
    writer.startElement("hr");
    writer.endElement(XmlWriter::EmptyForm::SpacedSelfClosed);
    writer.startElement("div");
    writer.endElement(XmlWriter::EmptyForm::EndTag);
    writer.startElement("p");
    writer.text("");
    writer.endElement();
    writer.startElement("style");
    writer.rawText("a > b {}");
    writer.endElement();
    writer.startElement("style");
    writer.cdata("p::before { content: \"]]>\" } ]]]>");
    writer.endElement();
    writer.markup("<!--c-->");
    writer.endElement();
    EXPECT_EQ(writer.output(), "<?xml version=\"1.0\"?>\n<html lang=\"en\"><br/><hr /><div></div><p></p>"
                               "<style>a > b {}</style>"
                               "<style><![CDATA[p::before { content: \"]]]]><![CDATA[>\" } ]]]]]><![CDATA[>]]></style>"
                               "<!--c--></html>");
}

TEST(XmlWriter, DeclaresANamespaceOnlyWhereItIsNotInScope) {
    XmlWriter writer(Style::Page);
    writer.startElement("svg");
    EXPECT_TRUE(writer.declareNamespace("", "http://www.w3.org/2000/svg"));
    writer.noteNamespace("l", "http://www.w3.org/1999/xlink");
    writer.startElement("g");
    EXPECT_FALSE(writer.declareNamespace("", "http://www.w3.org/2000/svg"));
    EXPECT_FALSE(writer.declareNamespace("l", "http://www.w3.org/1999/xlink"));
    EXPECT_FALSE(writer.declareNamespace("xml", "http://www.w3.org/XML/1998/namespace"));
    EXPECT_TRUE(writer.declareNamespace("m", "urn:m"));
    writer.endElement();
    writer.startElement("h");
    EXPECT_TRUE(writer.declareNamespace("m", "urn:m"));  // the binding ended with its element
    EXPECT_TRUE(writer.declareNamespace("", "urn:other"));
    EXPECT_EQ(writer.boundNamespace(""), "urn:other");
    writer.endElement();
    EXPECT_EQ(writer.boundNamespace(""), "http://www.w3.org/2000/svg");
    writer.endElement();
    EXPECT_EQ(writer.boundNamespace(""), "");
    EXPECT_EQ(writer.output(), "<svg xmlns=\"http://www.w3.org/2000/svg\"><g xmlns:m=\"urn:m\"/>"
                               "<h xmlns:m=\"urn:m\" xmlns=\"urn:other\"/></svg>");
}

// Each tag at the start of its line; the ">" of one is written by what follows, so that an
// empty element with attributes ends in "/>" whether it is ended or the next one starts.
TEST(XmlWriter, PackageDocumentsHaveATagPerLine) {
    XmlWriter writer(Style::Package);
    writer.markup("<?xml version=\"1.0\"?");
    writer.startElement("package");
    writer.attribute("xmlns", "urn:p");
    writer.startElement("dc:title");
    writer.text("A & B");
    writer.endElement();
    writer.startEmptyElement("meta");
    writer.attribute("name", "cover");
    writer.startEmptyElement("item");
    writer.attribute("id", "x");
    writer.endElement();
    writer.startElement("spine");
    writer.finish();
    EXPECT_EQ(writer.output(), "<?xml version=\"1.0\"?>\n<package xmlns=\"urn:p\">\n<dc:title>A &amp; B</dc:title>"
                               "\n<meta name=\"cover\"/>\n<item id=\"x\"/>\n<spine>\n</spine>\n</package>");
}

}  // namespace
