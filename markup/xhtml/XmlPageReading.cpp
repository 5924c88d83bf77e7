// Reading a page that is well-formed XML in the XHTML namespace as XML.
#include "markup/xhtml/XmlPageReading.h"

#include <xercesc/dom/DOMAttr.hpp>
#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNamedNodeMap.hpp>
#include <xercesc/dom/DOMNode.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLEntityResolver.hpp>
#include <xercesc/util/XMLResourceIdentifier.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <memory>
#include <string_view>

#include "markup/html/ElementKinds.h"
#include "markup/html/NamedReferences.h"
#include "markup/xml/XhtmlEntities.h"
#include "markup/xml/XmlLibrary.h"
#include "markup/xml/XmlReleased.h"
#include "markup/xml/XmlWriter.h"

using namespace xercesc;

namespace epub {

namespace {

const char16_t kXhtmlNamespace[] = u"http://www.w3.org/1999/xhtml";
const char16_t kXmlNamespace[] = u"http://www.w3.org/XML/1998/namespace";
const char16_t kXmlnsNamespace[] = u"http://www.w3.org/2000/xmlns/";
const char16_t kSvgNamespace[] = u"http://www.w3.org/2000/svg";
const char16_t kMathMlNamespace[] = u"http://www.w3.org/1998/Math/MathML";
const char16_t kXlinkNamespace[] = u"http://www.w3.org/1999/xlink";
constexpr std::string_view kXlinkPrefix = "xlink";

// Entities that expand to more entities could make a small page huge; real pages use a few.
constexpr XMLSize_t kEntityExpansionLimit = 10000;

// Void elements have no end tag: the cleaning reads "<br></br>" as two line breaks. The text of
// raw-text elements the cleaning takes as it stands, references and all.
bool isOfKind(const XMLCh* localName, ElementKind kind) {
    return localName && isElementOfKind(utf8FromXml(localName), kind);
}

// The XHTML entity sets and the rest of HTML's named references ("&OverBar;" of MathML's sets):
// browsers know all of them in the XHTML pages they read.
const std::string& entityDeclarations() {
    static const std::string declarations =
        std::string(xhtmlEntityDeclarations, xhtmlEntityDeclarationsSize) + namedReferenceDeclarations();
    return declarations;
}

// Any external entity is the entity set, so that a document type's named entities are known;
// nothing is fetched. As a general entity it makes the page not well-formed, and the page goes
// to the HTML cleaning.
class InMemoryEntities : public XMLEntityResolver {
public:
    InputSource* resolveEntity(XMLResourceIdentifier* identifier) override {
        if (identifier->getResourceIdentifierType() == XMLResourceIdentifier::ExternalEntity)
            return new MemBufInputSource(reinterpret_cast<const XMLByte*>(entityDeclarations().data()),
                                         entityDeclarations().size(), u"entities", false);
        return new MemBufInputSource(reinterpret_cast<const XMLByte*>(""), 0, u"nothing", false);
    }
};

struct ErrorCount : public ErrorHandler {
    int errors = 0;
    void warning(const SAXParseException&) override {}
    void error(const SAXParseException&) override { ++errors; }
    void fatalError(const SAXParseException&) override { ++errors; }
    void resetErrors() override { errors = 0; }
};

bool equals(const XMLCh* a, const char16_t* b) { return a && XMLString::equals(a, b); }

bool inXhtml(const DOMNode* node) { return equals(node->getNamespaceURI(), kXhtmlNamespace); }

// SVG and MathML are written as HTML writes them, without a prefix, and their links with the
// xlink prefix: the cleaning reads them so.
bool inHtmlsForeignContent(const DOMNode* node) {
    return node->getNodeType() == DOMNode::ELEMENT_NODE &&
           (equals(node->getNamespaceURI(), kSvgNamespace) || equals(node->getNamespaceURI(), kMathMlNamespace));
}

std::string prefixOf(const DOMNode* node) {
    if (inHtmlsForeignContent(node)) return {};
    if (equals(node->getNamespaceURI(), kXlinkNamespace)) return std::string(kXlinkPrefix);
    return utf8FromXml(node->getPrefix());
}

std::string nameOf(const DOMNode* node) {
    if (inXhtml(node) || inHtmlsForeignContent(node)) return utf8FromXml(node->getLocalName());
    const std::string prefix = prefixOf(node);
    return prefix.empty() ? utf8FromXml(node->getNodeName()) : prefix + ":" + utf8FromXml(node->getLocalName());
}

// Another namespace than XHTML's is declared where it is used, unless it is bound there already.
void declare(XmlWriter& writer, const DOMNode* node) {
    const XMLCh* uri = node->getNamespaceURI();
    if (!uri || inXhtml(node) || equals(uri, kXmlNamespace)) return;
    writer.declareNamespace(prefixOf(node), utf8FromXml(uri));
}

void writeStartTag(XmlWriter& writer, const DOMElement* element) {
    writer.startElement(nameOf(element));
    if (equals(element->getLocalName(), u"html") && inXhtml(element))
        writer.declareNamespace("", utf8FromXml(kXhtmlNamespace));
    declare(writer, element);
    const DOMNamedNodeMap* attributes = element->getAttributes();
    const XMLSize_t count = attributes ? attributes->getLength() : 0;
    for (XMLSize_t i = 0; i < count; ++i) {
        const DOMNode* attribute = attributes->item(i);
        if (equals(attribute->getNamespaceURI(), kXmlnsNamespace)) continue;
        declare(writer, attribute);
        writer.attribute(nameOf(attribute), utf8FromXml(attribute->getNodeValue()));
    }
}

// Whether the node is the text that starts an XHTML pre with a line break.
bool startsListingWithLineBreak(const DOMNode* node) {
    const DOMNode* parent = node->getParentNode();
    const XMLCh* text = node->getNodeValue();
    return parent && parent->getFirstChild() == node && inXhtml(parent) && equals(parent->getLocalName(), u"pre") &&
           text && text[0] == u'\n';
}

// Iterative, so that deep nesting needs no deep stack.
std::string written(const DOMElement* root, PageSyntax syntax) {
    XmlWriter writer(XmlWriter::Style::Page);
    const DOMNode* node = root;
    while (node) {
        bool descend = false;
        switch (node->getNodeType()) {
            case DOMNode::ELEMENT_NODE: {
                writeStartTag(writer, static_cast<const DOMElement*>(node));
                descend = node->getFirstChild() != nullptr;
                if (!descend)
                    writer.endElement(inXhtml(node) && isOfKind(node->getLocalName(), ElementKind::Void)
                                          ? XmlWriter::EmptyForm::SpacedSelfClosed
                                          : XmlWriter::EmptyForm::EndTag);
                break;
            }
            case DOMNode::TEXT_NODE:
            case DOMNode::CDATA_SECTION_NODE: {
                const DOMNode* parent = node->getParentNode();
                // Publishing tools write style elements with an empty xmlns, which the cleaning
                // drops: their text is the style sheet all the same.
                const bool xhtmlOrNone = parent && (inXhtml(parent) || !parent->getNamespaceURI() ||
                                                    !*parent->getNamespaceURI());
                if (xhtmlOrNone && isOfKind(parent->getLocalName(), ElementKind::RawText)) {
                    writer.rawText(utf8FromXml(node->getNodeValue()));
                } else {
                    if (syntax == PageSyntax::Xml && startsListingWithLineBreak(node)) writer.text("\n");
                    writer.text(utf8FromXml(node->getNodeValue()));
                }
                break;
            }
            case DOMNode::COMMENT_NODE:
                writer.markup("<!--" + utf8FromXml(node->getNodeValue()) + "-->");
                break;
            default:
                break;
        }
        if (descend) {
            node = node->getFirstChild();
            continue;
        }
        // Up to the next sibling, closing the elements left on the way (which held something, if only
        // nodes that write nothing).
        while (node && node != root && !node->getNextSibling()) {
            node = node->getParentNode();
            writer.endElement(XmlWriter::EmptyForm::EndTag);
        }
        node = (node && node != root) ? node->getNextSibling() : nullptr;
    }
    return writer.release();
}

}  // namespace

std::string rewrittenXmlPage(const std::string& text, PageSyntax syntax) {
    // Only what starts like markup can be XML; plain text goes to the cleaning at once.
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos || text[first] != '<') return {};
    try {
        requireXmlLibrary();
        XercesDOMParser parser;
        parser.useScanner(XMLUni::fgDGXMLScanner);
        parser.setValidationScheme(XercesDOMParser::Val_Never);
        parser.setDoNamespaces(true);
        parser.setLoadExternalDTD(true);
        parser.setCreateEntityReferenceNodes(false);
        parser.setCreateCommentNodes(true);
        InMemoryEntities entities;
        parser.setXMLEntityResolver(&entities);
        SecurityManager security;
        security.setEntityExpansionLimit(kEntityExpansionLimit);
        parser.setSecurityManager(&security);
        // Counting errors, not throwing them: an exception out of the document type's scan
        // leaves the library's declarations of it unreleased.
        ErrorCount handler;
        parser.setErrorHandler(&handler);
        MemBufInputSource page(reinterpret_cast<const XMLByte*>(text.data()), text.size(), u"page", false);
        page.setEncoding(u"UTF-8");
        parser.parse(page);
        const DOMDocument* document = parser.getDocument();
        const DOMElement* root = document ? document->getDocumentElement() : nullptr;
        if (handler.errors != 0 || !root || !inXhtml(root) || parser.getErrorCount() != 0) return {};
        return written(root, syntax);
    } catch (...) {
        // Not well-formed: the page is HTML, and the cleaning reads it as such.
        return {};
    }
}

}  // namespace epub
