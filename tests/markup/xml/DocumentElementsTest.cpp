// What namespace a node of a document is in, whether it is an XHTML element of a name, and the
// words of an attribute's value.
#include "markup/xml/DocumentElements.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include <xercesc/dom/DOMAttr.hpp>
#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMText.hpp>

#include "markup/xml/XmlLibrary.h"
#include "markup/xml/XmlReleased.h"

namespace {

using namespace xercesc;

const char16_t kSvgNamespace[] = u"http://www.w3.org/2000/svg";

TEST(DocumentElements, TellsTheNamespaceOfEachKindOfNode) {
    // Comes before the first DOM call, since Xerces cannot be used until its platform is
    // initialised.
    epub::requireXmlLibrary();
    // The document owns the nodes made below, so the raw pointers to them hold only as long as
    // this owner lives.
    const epub::XmlReleased<DOMDocument> document(
        DOMImplementation::getImplementation()->createDocument(epub::kXhtmlNamespace, u"html", nullptr));
    DOMElement* root = document->getDocumentElement();
    DOMElement* prefixed = document->createElementNS(epub::kXhtmlNamespace, u"h:pre");
    DOMElement* svg = document->createElementNS(kSvgNamespace, u"pre");
    // The DOM's older createElement gives a node neither a namespace nor a local name, so a test
    // of its local name meets null here.
    DOMElement* plain = document->createElement(u"pre");
    DOMText* text = document->createTextNode(u"pre");
    root->setAttributeNS(epub::kXhtmlNamespace, u"h:pre", u"x");
    root->setAttribute(u"id", u"x");
    for (DOMNode* child : std::initializer_list<DOMNode*>{prefixed, svg, plain, text}) root->appendChild(child);

    // One flag serves both isXhtml and inNamespace, which must agree. The attribute's row sets
    // them apart from isXhtmlElement: its namespace and local name both match "pre", yet it is no
    // element, so the last column is false.
    const struct {
        const char* name;
        const DOMNode* node;
        bool xhtml;
        bool xhtmlPre;
    } cases[] = {
        {"the root", root, true, false},
        {"an element of a prefix, by its local name", prefixed, true, true},
        {"an element of that name in another namespace", svg, false, false},
        {"an element made without a namespace", plain, false, false},
        {"a text node", text, false, false},
        {"an attribute in the namespace, of that name", root->getAttributeNodeNS(epub::kXhtmlNamespace, u"pre"), true,
         false},
        {"an attribute in none", root->getAttributeNode(u"id"), false, false},
        {"the document", document.get(), false, false},
    };
    for (const auto& c : cases) {
        // A failed attribute lookup gives null, and the checks below dereference the node, so the
        // test has to stop here.
        ASSERT_NE(c.node, nullptr) << c.name;
        EXPECT_EQ(epub::isXhtml(*c.node), c.xhtml) << c.name;
        EXPECT_EQ(epub::inNamespace(*c.node, epub::kXhtmlNamespace), c.xhtml) << c.name;
        EXPECT_EQ(epub::isXhtmlElement(*c.node, u"pre"), c.xhtmlPre) << c.name;
    }
    EXPECT_TRUE(epub::inNamespace(*svg, kSvgNamespace));
    // Near misses on both sides of "html", one character short and one too long, so a comparison
    // of a prefix only would fail.
    EXPECT_FALSE(epub::isXhtmlElement(*root, u"htm"));
    EXPECT_FALSE(epub::isXhtmlElement(*root, u"html "));
}

TEST(DocumentElements, SplitsAValueAtXmlsWhiteSpaceOnly) {
    const struct {
        std::u16string value;
        std::vector<std::u16string> tokens;
    } cases[] = {
        {u"", {}},
        {u" \t\r\n ", {}},
        {u"note", {u"note"}},
        {u"\tdoc-note  doc-footnote\r\nx ", {u"doc-note", u"doc-footnote", u"x"}},
        // A form feed and a no-break space are no white space of XML: they stay in the word.
        {u"a\fb c\u00A0d", {u"a\fb", u"c\u00A0d"}},
    };
    // Runs of white space, and white space at either end, give no empty tokens: the fourth value
    // has all of these and still yields three words.
    for (const auto& c : cases) EXPECT_EQ(epub::attributeTokens(c.value), c.tokens);
}

}  // namespace
