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
#include <set>
#include <string_view>

#include "markup/xml/XhtmlEntities.h"
#include "markup/xml/XmlLibrary.h"
#include "markup/xml/XmlReleased.h"

using namespace xercesc;

namespace epub {

namespace {

const char16_t kXhtmlNamespace[] = u"http://www.w3.org/1999/xhtml";
const char16_t kXmlNamespace[] = u"http://www.w3.org/XML/1998/namespace";
const char16_t kXmlnsNamespace[] = u"http://www.w3.org/2000/xmlns/";

// Entities that expand to more entities could make a small page huge; real pages use a few.
constexpr XMLSize_t kEntityExpansionLimit = 10000;

// HTML elements that have no end tag; the cleaning reads "<br></br>" as two line breaks.
const std::set<std::u16string> kVoidElements = {u"area", u"base", u"br", u"col", u"hr", u"img",
                                                u"input", u"link", u"meta", u"param"};
// Elements whose text the cleaning takes as it stands, references and all.
const std::set<std::u16string> kRawTextElements = {u"script", u"style"};

// Any external entity is the XHTML entity set, so that a document type's named entities are
// known; nothing is fetched. As a general entity it makes the page not well-formed, and the
// page goes to the HTML cleaning.
class InMemoryEntities : public XMLEntityResolver {
public:
    InputSource* resolveEntity(XMLResourceIdentifier* identifier) override {
        if (identifier->getResourceIdentifierType() == XMLResourceIdentifier::ExternalEntity)
            return new MemBufInputSource(reinterpret_cast<const XMLByte*>(xhtmlEntityDeclarations),
                                         xhtmlEntityDeclarationsSize, u"entities", false);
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

void appendEscaped(std::u16string& out, const XMLCh* text, bool attribute) {
    if (!text) return;
    for (const XMLCh* c = text; *c; ++c) {
        switch (*c) {
            case u'&': out += u"&amp;"; break;
            case u'<': out += u"&lt;"; break;
            case u'>': out += u"&gt;"; break;
            case u'"': out += attribute ? u"&quot;" : u"\""; break;
            default: out += *c;
        }
    }
}

bool inXhtml(const DOMNode* node) { return equals(node->getNamespaceURI(), kXhtmlNamespace); }

std::u16string nameOf(const DOMNode* node) {
    return fromXml(inXhtml(node) ? node->getLocalName() : node->getNodeName());
}

void declare(std::u16string& out, std::set<std::u16string>& declared, const DOMNode* node) {
    const XMLCh* uri = node->getNamespaceURI();
    if (!uri || inXhtml(node) || equals(uri, kXmlNamespace)) return;
    const XMLCh* prefix = node->getPrefix();
    const std::u16string name = prefix ? u"xmlns:" + fromXml(prefix) : u"xmlns";
    if (!declared.insert(name).second) return;
    out += u" " + name + u"=\"";
    appendEscaped(out, uri, true);
    out += u"\"";
}

void writeStartTag(std::u16string& out, const DOMElement* element) {
    out += u"<" + nameOf(element);
    std::set<std::u16string> declared;
    if (equals(element->getLocalName(), u"html") && inXhtml(element)) {
        out += u" xmlns=\"" + std::u16string(kXhtmlNamespace) + u"\"";
        declared.insert(u"xmlns");
    }
    // An element in its parent's namespace under its parent's prefix has it declared already.
    const DOMNode* parent = element->getParentNode();
    const bool asParent = parent && parent->getNodeType() == DOMNode::ELEMENT_NODE &&
                          equals(parent->getNamespaceURI(), element->getNamespaceURI()) &&
                          ((!parent->getPrefix() && !element->getPrefix()) ||
                           (parent->getPrefix() && equals(element->getPrefix(), parent->getPrefix())));
    if (!asParent) declare(out, declared, element);
    const DOMNamedNodeMap* attributes = element->getAttributes();
    const XMLSize_t count = attributes ? attributes->getLength() : 0;
    for (XMLSize_t i = 0; i < count; ++i) {
        const DOMNode* attribute = attributes->item(i);
        if (equals(attribute->getNamespaceURI(), kXmlnsNamespace)) continue;
        declare(out, declared, attribute);
        out += u" " + nameOf(attribute) + u"=\"";
        appendEscaped(out, attribute->getNodeValue(), true);
        out += u"\"";
    }
}

// Iterative, so that deep nesting needs no deep stack.
std::u16string written(const DOMElement* root) {
    std::u16string out;
    const DOMNode* node = root;
    while (node) {
        bool descend = false;
        switch (node->getNodeType()) {
            case DOMNode::ELEMENT_NODE: {
                const auto* element = static_cast<const DOMElement*>(node);
                writeStartTag(out, element);
                if (!node->getFirstChild() && inXhtml(node) && kVoidElements.count(fromXml(node->getLocalName()))) {
                    out += u" />";
                } else {
                    out += u">";
                    descend = node->getFirstChild() != nullptr;
                    if (!descend) out += u"</" + nameOf(node) + u">";
                }
                break;
            }
            case DOMNode::TEXT_NODE:
            case DOMNode::CDATA_SECTION_NODE: {
                const DOMNode* parent = node->getParentNode();
                // Publishing tools write style elements with an empty xmlns, which the cleaning
                // drops: their text is the style sheet all the same.
                const bool xhtmlOrNone = parent && (inXhtml(parent) || !parent->getNamespaceURI() ||
                                                    !*parent->getNamespaceURI());
                if (xhtmlOrNone && kRawTextElements.count(fromXml(parent->getLocalName())))
                    out += fromXml(node->getNodeValue());
                else
                    appendEscaped(out, node->getNodeValue(), false);
                break;
            }
            case DOMNode::COMMENT_NODE:
                out += u"<!--" + fromXml(node->getNodeValue()) + u"-->";
                break;
            default:
                break;
        }
        if (descend) {
            node = node->getFirstChild();
            continue;
        }
        // Up to the next sibling, closing the elements left on the way.
        while (node && node != root && !node->getNextSibling()) {
            node = node->getParentNode();
            out += u"</" + nameOf(node) + u">";
        }
        node = (node && node != root) ? node->getNextSibling() : nullptr;
    }
    return out;
}

}  // namespace

std::string rewrittenXmlPage(const std::string& text) {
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
        return utf8FromXml(written(root).c_str());
    } catch (...) {
        // Not well-formed: the page is HTML, and the cleaning reads it as such.
        return {};
    }
}

}  // namespace epub
