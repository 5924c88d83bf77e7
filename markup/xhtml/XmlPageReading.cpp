// Reading a page that is well-formed XML in the XHTML namespace as XML.
#include "markup/xhtml/XmlPageReading.h"

#include <xercesc/dom/DOMAttr.hpp>
#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNamedNodeMap.hpp>
#include <xercesc/dom/DOMNode.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/XMLPScanToken.hpp>
#include <xercesc/internal/XMLScanner.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLEntityResolver.hpp>
#include <xercesc/util/XMLResourceIdentifier.hpp>
#include <xercesc/util/XMLUni.hpp>
#include <xercesc/validators/DTD/DTDAttDef.hpp>
#include <xercesc/validators/DTD/DTDElementDecl.hpp>
#include <xercesc/validators/DTD/DTDEntityDecl.hpp>

#include <algorithm>
#include <memory>
#include <string_view>

#include "markup/html/ElementKinds.h"
#include "markup/html/MarkupLimits.h"
#include "markup/xhtml/EntityGrammar.h"
#include "markup/xml/DocumentElements.h"
#include "markup/xml/ExpansionCount.h"
#include "markup/xml/XmlLibrary.h"
#include "markup/xml/XmlReleased.h"
#include "markup/xml/XmlWriter.h"

using namespace xercesc;

namespace epub {

namespace {

const char16_t kXmlNamespace[] = u"http://www.w3.org/XML/1998/namespace";
const char16_t kXmlnsNamespace[] = u"http://www.w3.org/2000/xmlns/";
const char16_t kSvgNamespace[] = u"http://www.w3.org/2000/svg";
const char16_t kMathMlNamespace[] = u"http://www.w3.org/1998/Math/MathML";
constexpr std::string_view kXlinkPrefix = "xlink";

// The characters a page's own entities and attribute defaults may add to it: some times the
// page's size (real pages declare a few names and phrases), and on small pages up to the floor.
constexpr std::size_t kExpansionPerByte = 8;
constexpr std::size_t kExpansionFloor = std::size_t(1) << 20;

// Void elements have no end tag: the cleaning reads "<br></br>" as two line breaks. The text of
// raw-text elements the cleaning takes as it stands, references and all.
bool isOfKind(const XMLCh* localName, ElementKind kind) {
    return localName && isElementOfKind(utf8FromXml(localName), kind);
}

// Any external entity is the entity set, so that a document type's named entities are known;
// nothing is fetched. As a general entity it makes the page not well-formed, and the page goes
// to the HTML cleaning.
class InMemoryEntities : public XMLEntityResolver {
public:
    InputSource* resolveEntity(XMLResourceIdentifier* identifier) override {
        if (identifier->getResourceIdentifierType() == XMLResourceIdentifier::ExternalEntity) {
            const std::string& declarations = entityGrammarDeclarations(EntityGrammarKey::ResolvedSubset);
            return new MemBufInputSource(reinterpret_cast<const XMLByte*>(declarations.data()), declarations.size(),
                                         entityGrammarSystemId(EntityGrammarKey::ResolvedSubset), false);
        }
        return new MemBufInputSource(reinterpret_cast<const XMLByte*>(""), 0, u"nothing", false);
    }
};

bool equals(const XMLCh* a, const char16_t* b) { return a && XMLString::equals(a, b); }

// The DOM parser, with what the page declares counted, its nesting followed and each element's
// attributes cut to kMaxAttributes. A root outside the XHTML namespace ends the reading, and so
// does an element past kMaxNestingDepth: the XML parser looks each prefix up through all open
// elements, so deep pages cost the square of their depth, and the cleaning cuts their nesting.
class BoundedParser : public XercesDOMParser {
public:
    // `grammars`: a pool of declarations to take instead of parsing them, or none.
    explicit BoundedParser(XMLGrammarPool* grammars) : XercesDOMParser(nullptr, XMLPlatformUtils::fgMemoryManager, grammars) {}

    ExpansionCount expansion;
    bool stopped = false;
    std::size_t elementsCut = 0;

    void entityDecl(const DTDEntityDecl& entity, const bool isParameter, const bool isIgnored) override {
        XercesDOMParser::entityDecl(entity, isParameter, isIgnored);
        if (!isParameter && !isIgnored)
            expansion.declareEntity(entity.getName(), entity.getValue() ? entity.getValue() : u"");
    }

    void attDef(const DTDElementDecl& element, const DTDAttDef& attribute, const bool ignoring) override {
        XercesDOMParser::attDef(element, attribute, ignoring);
        const bool defaulted = attribute.getDefaultType() == XMLAttDef::Default || attribute.getDefaultType() == XMLAttDef::Fixed;
        if (!ignoring && defaulted && attribute.getValue())
            expansion.declareDefault(element.getFullName(), XMLString::stringLen(attribute.getValue()));
    }

    void startElement(const XMLElementDecl& element, const unsigned int uri, const XMLCh* const prefix,
                      const RefVectorOf<XMLAttr>& attributes, const XMLSize_t count, const bool isEmpty,
                      const bool isRoot) override {
        if (++depth_ > kMaxNestingDepth) stopped = true;
        if (isRoot && !equals(getScanner()->getURIText(uri), kXhtmlNamespace)) stopped = true;
        if (count > kMaxAttributes) ++elementsCut;
        // The parser ends an empty element itself, through endElement below.
        XercesDOMParser::startElement(element, uri, prefix, attributes, std::min(count, kMaxAttributes), isEmpty, isRoot);
    }

    void endElement(const XMLElementDecl& element, const unsigned int uri, const bool isRoot,
                    const XMLCh* const prefix) override {
        --depth_;
        XercesDOMParser::endElement(element, uri, isRoot, prefix);
    }

private:
    std::size_t depth_ = 0;
};

struct ErrorCount : public ErrorHandler {
    int errors = 0;
    void warning(const SAXParseException&) override {}
    void error(const SAXParseException&) override { ++errors; }
    void fatalError(const SAXParseException&) override { ++errors; }
    void resetErrors() override { errors = 0; }
};

// SVG and MathML are written as HTML writes them, without a prefix, and their links with the
// xlink prefix: the cleaning reads them so.
bool inHtmlsForeignContent(const DOMNode* node) {
    return node->getNodeType() == DOMNode::ELEMENT_NODE &&
           (inNamespace(*node, kSvgNamespace) || inNamespace(*node, kMathMlNamespace));
}

std::string prefixOf(const DOMNode* node) {
    if (inHtmlsForeignContent(node)) return {};
    if (inNamespace(*node, kXlinkNamespace)) return std::string(kXlinkPrefix);
    return utf8FromXml(node->getPrefix());
}

std::string nameOf(const DOMNode* node) {
    if (isXhtml(*node) || inHtmlsForeignContent(node)) return utf8FromXml(node->getLocalName());
    const std::string prefix = prefixOf(node);
    return prefix.empty() ? utf8FromXml(node->getNodeName()) : prefix + ":" + utf8FromXml(node->getLocalName());
}

// Another namespace than XHTML's is declared where it is used, unless it is bound there already.
void declare(XmlWriter& writer, const DOMNode* node) {
    const XMLCh* uri = node->getNamespaceURI();
    if (!uri || isXhtml(*node) || inNamespace(*node, kXmlNamespace)) return;
    writer.declareNamespace(prefixOf(node), utf8FromXml(uri));
}

void writeStartTag(XmlWriter& writer, const DOMElement* element) {
    writer.startElement(nameOf(element));
    if (isXhtmlElement(*element, u"html"))
        writer.declareNamespace("", utf8FromXml(kXhtmlNamespace));
    declare(writer, element);
    const DOMNamedNodeMap* attributes = element->getAttributes();
    const XMLSize_t count = attributes ? attributes->getLength() : 0;
    for (XMLSize_t i = 0; i < count; ++i) {
        const DOMNode* attribute = attributes->item(i);
        if (inNamespace(*attribute, kXmlnsNamespace)) continue;
        declare(writer, attribute);
        writer.attribute(nameOf(attribute), utf8FromXml(attribute->getNodeValue()));
    }
}

// Whether the node is the text that starts an XHTML pre with a line break.
bool startsListingWithLineBreak(const DOMNode* node) {
    const DOMNode* parent = node->getParentNode();
    const XMLCh* text = node->getNodeValue();
    return parent && parent->getFirstChild() == node && isXhtmlElement(*parent, u"pre") &&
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
                    writer.endElement(isXhtml(*node) && isOfKind(node->getLocalName(), ElementKind::Void)
                                          ? XmlWriter::EmptyForm::SpacedSelfClosed
                                          : XmlWriter::EmptyForm::EndTag);
                break;
            }
            case DOMNode::TEXT_NODE:
            case DOMNode::CDATA_SECTION_NODE: {
                const DOMNode* parent = node->getParentNode();
                // Publishing tools write style elements with an empty xmlns, which the cleaning
                // drops: their text is the style sheet all the same.
                const bool xhtmlOrNone = parent && (isXhtml(*parent) || !parent->getNamespaceURI() ||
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

// Whether the page's document type has declarations of its own (an internal subset), which the
// shared entity declarations cannot take in: read exactly only for a page with one document type
// declaration, any other page counts as having them.
bool mayDeclareEntities(const std::string& text) {
    static const std::string kDoctype = "<!DOCTYPE";
    const std::size_t at = text.find(kDoctype);
    if (at == std::string::npos) return false;
    if (text.find(kDoctype, at + kDoctype.size()) != std::string::npos) return true;
    char quote = 0;
    for (std::size_t i = at + kDoctype.size(); i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '[') {
            return true;
        } else if (c == '>') {
            return false;
        }
    }
    return true;
}

// Whether the page can be read as XML at all: its root is in the XHTML namespace only by an
// xmlns attribute written in the page (the reading does not take attribute defaults from a
// document type), and a page with declarations of its own is counted for what they expand to.
// Any other page is HTML, and is not parsed to find that out.
bool mayBeXhtml(const std::string& text) {
    return text.find("xmlns") != std::string::npos || mayDeclareEntities(text);
}

}  // namespace

XmlPage readXmlPage(const std::string& text, PageSyntax syntax) {
    XmlPage result;
    // Only what starts like markup can be XML; plain text goes to the cleaning at once.
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos || text[first] != '<' || !mayBeXhtml(text)) return result;
    result.expansionLimit = std::max(kExpansionFloor, kExpansionPerByte * text.size());
    try {
        requireXmlLibrary();
        // A document type without declarations of its own takes the entity declarations parsed
        // once for all pages (which expand to a character each, and are not counted); one with
        // them is read with the set parsed for it.
        const bool shared = !mayDeclareEntities(text);
        BoundedParser parser(shared ? entityGrammarPool(EntityGrammarKey::ResolvedSubset) : nullptr);
        parser.useScanner(XMLUni::fgDGXMLScanner);
        parser.setValidationScheme(XercesDOMParser::Val_Never);
        parser.useCachedGrammarInParse(shared);
        parser.setDoNamespaces(true);
        parser.setLoadExternalDTD(true);
        parser.setCreateEntityReferenceNodes(false);
        parser.setCreateCommentNodes(true);
        InMemoryEntities entities;
        parser.setXMLEntityResolver(&entities);
        SecurityManager security;
        // The parser's own count of expansions, which the count of what they make bounds already.
        security.setEntityExpansionLimit(result.expansionLimit);
        parser.setSecurityManager(&security);
        // Counting errors, not throwing them: an exception out of the document type's scan
        // leaves the library's declarations of it unreleased.
        ErrorCount handler;
        parser.setErrorHandler(&handler);
        MemBufInputSource page(reinterpret_cast<const XMLByte*>(text.data()), text.size(), u"page", false);
        page.setEncoding(u"UTF-8");
        // Step by step: the prolog first, whose declarations say what the rest may expand to.
        XMLPScanToken token;
        if (!parser.parseFirst(page, token) || handler.errors != 0) {
            parser.parseReset(token);
            return result;
        }
        // The whole text is counted: the references in the declarations themselves add little.
        if (parser.expansion.expandedSize(text, result.expansionLimit) > result.expansionLimit) {
            parser.parseReset(token);
            result.outcome = XmlPageOutcome::ExpandsTooFar;
            return result;
        }
        while (parser.parseNext(token)) {
            if (parser.stopped || handler.errors != 0) {
                parser.parseReset(token);
                return result;
            }
        }
        const DOMDocument* document = parser.getDocument();
        const DOMElement* root = document ? document->getDocumentElement() : nullptr;
        if (parser.stopped || handler.errors != 0 || !root || !isXhtml(*root) || parser.getErrorCount() != 0) return result;
        result.text = written(root, syntax);
        result.outcome = XmlPageOutcome::Rewritten;
        result.elementsCut = parser.elementsCut;
        return result;
    } catch (...) {
        // Not well-formed: the page is HTML, and the cleaning reads it as such.
        return result;
    }
}

}  // namespace epub
