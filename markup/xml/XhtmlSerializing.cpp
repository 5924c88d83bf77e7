// Writing a DOM document out as UTF-8 text.
#include "markup/xml/XhtmlSerializing.h"

#include <xercesc/dom/DOMAttr.hpp>
#include <xercesc/dom/DOMDocumentType.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNamedNodeMap.hpp>
#include <xercesc/dom/DOMNode.hpp>
#include <xercesc/util/TranscodingException.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <algorithm>
#include <string_view>
#include <vector>

#include "markup/xml/XmlLibrary.h"
#include "markup/xml/XmlWriter.h"

using namespace xercesc;

namespace epub {

namespace {

const std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The text of a node in UTF-8. Text that is no UTF-16 (an unpaired surrogate) cannot be
// written, and the page with it is not: the library's transcoding error says so.
std::string utf8Of(const XMLCh* text) {
    if (!text || !*text) return {};
    std::string converted = utf8FromXml(text);
    if (converted.empty()) throw TranscodingException(__FILE__, __LINE__, XMLExcepts::Trans_Unrepresentable);
    return converted;
}

bool isNamespaceDeclaration(const DOMNode* attribute) {
    return XMLString::equals(attribute->getNamespaceURI(), XMLUni::fgXMLNSURIName);
}

// The prefix a namespace declaration binds: "" for xmlns itself.
std::string declaredPrefix(const DOMNode* attribute) {
    return attribute->getPrefix() ? utf8Of(attribute->getLocalName()) : std::string();
}

// The element's start tag with its attributes, declaring the namespaces of the element and of
// its attributes where the elements around it do not (DOM Level 3's namespace fixup, as Xerces-C's
// serializer makes it, so that the pages come out as they always have): the element's
// declaration comes first and stands for one of its own for the same prefix; an element in no
// namespace inside a default one gets xmlns="", for itself alone.
void writeStartTag(XmlWriter& writer, const DOMElement& element) {
    writer.startElement(utf8Of(element.getNodeName()));
    const std::string prefix = utf8Of(element.getPrefix());
    bool declared = false;
    if (element.getNamespaceURI()) {
        declared = writer.declareNamespace(prefix, utf8Of(element.getNamespaceURI()));
    } else if (!writer.boundNamespace("").empty()) {
        writer.attribute("xmlns", "");
        declared = true;
    }
    const DOMNamedNodeMap* attributes = element.getAttributes();
    const XMLSize_t count = attributes ? attributes->getLength() : 0;
    // A prefixed attribute ahead of the element's own declaration of its prefix ("xlink:href"
    // before "xmlns:xlink") has it declared where it stands; the declaration is not repeated.
    std::vector<std::string> declaredHere;
    for (XMLSize_t i = 0; i < count; ++i) {
        const DOMNode* attribute = attributes->item(i);
        const XMLCh* uri = attribute->getNamespaceURI();
        if (isNamespaceDeclaration(attribute)) {
            const std::string bound = declaredPrefix(attribute);
            if (declared && bound == prefix) continue;
            const std::string value = utf8Of(attribute->getNodeValue());
            if (std::find(declaredHere.begin(), declaredHere.end(), bound) != declaredHere.end() &&
                writer.namespaceBound(bound, value))
                continue;
            writer.noteNamespace(bound, value);
        } else if (uri && attribute->getPrefix()) {
            const std::string attributePrefix = utf8Of(attribute->getPrefix());
            if (writer.declareNamespace(attributePrefix, utf8Of(uri))) declaredHere.push_back(attributePrefix);
        }
        writer.attribute(utf8Of(attribute->getNodeName()), utf8Of(attribute->getNodeValue()));
    }
}

void writeDocumentType(XmlWriter& writer, const DOMDocumentType& type) {
    std::string text = "<!DOCTYPE " + utf8Of(type.getName());
    const std::string publicId = utf8Of(type.getPublicId());
    const std::string systemId = utf8Of(type.getSystemId());
    if (!publicId.empty()) {
        text += " PUBLIC \"" + publicId + "\"";
        if (!systemId.empty()) text += " \"" + systemId + "\"";
    } else if (!systemId.empty()) {
        text += " SYSTEM \"" + systemId + "\"";
    }
    const std::string subset = utf8Of(type.getInternalSubset());
    if (!subset.empty()) text += " [" + subset + "]";
    // The line ends after the first ">", inside an internal subset where there is one.
    text += ">";
    const std::size_t end = text.find('>') + 1;
    if (text.compare(end, 1, "\n") != 0) text.insert(end, "\n");
    writer.markup(text);
}

// Whether text holds a character that the writer would escape.
bool holdsEscapable(const std::string& text) { return text.find_first_of("<>&") != std::string::npos; }

// Iterative, so that deep nesting needs no deep stack.
void writeContent(XmlWriter& writer, const DOMNode& root, RawTextTest isRawText) {
    const DOMNode* node = root.getFirstChild();
    while (node) {
        bool descend = false;
        switch (node->getNodeType()) {
            case DOMNode::ELEMENT_NODE:
                writeStartTag(writer, *static_cast<const DOMElement*>(node));
                descend = node->getFirstChild() != nullptr;
                if (!descend) writer.endElement();
                break;
            case DOMNode::TEXT_NODE: {
                const std::string text = utf8Of(node->getNodeValue());
                const DOMNode* parent = node->getParentNode();
                if (isRawText && holdsEscapable(text) && parent->getNodeType() == DOMNode::ELEMENT_NODE &&
                    isRawText(parent->getLocalName() ? parent->getLocalName() : parent->getNodeName()))
                    writer.cdata(text);
                else
                    writer.text(text);
                break;
            }
            case DOMNode::CDATA_SECTION_NODE: writer.cdata(utf8Of(node->getNodeValue())); break;
            case DOMNode::COMMENT_NODE: writer.markup("<!--" + utf8Of(node->getNodeValue()) + "-->"); break;
            case DOMNode::PROCESSING_INSTRUCTION_NODE: {
                const std::string data = utf8Of(node->getNodeValue());
                writer.markup("<?" + utf8Of(node->getNodeName()) + (data.empty() ? "" : " " + data) + "?>");
                break;
            }
            case DOMNode::ENTITY_REFERENCE_NODE: writer.markup("&" + utf8Of(node->getNodeName()) + ";"); break;
            case DOMNode::DOCUMENT_TYPE_NODE: writeDocumentType(writer, *static_cast<const DOMDocumentType*>(node)); break;
            default: break;
        }
        if (descend) {
            node = node->getFirstChild();
            continue;
        }
        // Up to the next sibling, closing the elements left on the way.
        while (node != &root && !node->getNextSibling()) {
            node = node->getParentNode();
            if (node != &root) writer.endElement(XmlWriter::EmptyForm::EndTag);
        }
        node = node != &root ? node->getNextSibling() : nullptr;
    }
}

}  // namespace

std::string serializeDocument(const DOMDocument& document, RawTextTest isRawText) {
    XmlWriter writer(XmlWriter::Style::Page);
    // The declaration, the document type and the root each on a line of their own, and the
    // text ends with a line end, as in the pages the cleaning writes.
    writer.markup(kByteOrderMark);
    const std::string version = utf8Of(document.getXmlVersion());
    writer.markup("<?xml version=\"" + (version.empty() ? std::string("1.0") : version) + "\" encoding=\"UTF-8\" standalone=\"" +
                  (document.getXmlStandalone() ? "yes" : "no") + "\" ?>\n");
    writeContent(writer, document, isRawText);
    std::string text = writer.release();
    if (text.back() != '\n') text += '\n';
    return text;
}

}  // namespace epub
