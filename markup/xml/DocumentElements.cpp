// The elements of a document in document order, and what an element is called.
#include "markup/xml/DocumentElements.h"

#include <type_traits>
#include <xercesc/dom/DOMNodeList.hpp>

#include "platform/Strings.h"

namespace epub {

static_assert(std::is_same<XMLCh, char16_t>::value, "wide strings are handed to Xerces as they are");

xercesc::DOMElement* firstElement(xercesc::DOMDocument& document, const char16_t* tagName) {
    xercesc::DOMNodeList* found = document.getElementsByTagName(tagName);
    return found && found->getLength() > 0 ? static_cast<xercesc::DOMElement*>(found->item(0)) : nullptr;
}

std::vector<xercesc::DOMElement*> elementsBelow(xercesc::DOMNode* root) {
    std::vector<xercesc::DOMElement*> elements;
    // A pre-order walk along the sibling links: no stack for the nesting of the page, and no
    // indexed child lists, which Xerces walks from the first child on every call.
    xercesc::DOMNode* node = root;
    while (node) {
        if (node->getNodeType() == xercesc::DOMNode::ELEMENT_NODE)
            elements.push_back(static_cast<xercesc::DOMElement*>(node));
        if (xercesc::DOMNode* child = node->getFirstChild()) {
            node = child;
            continue;
        }
        while (node != root && !node->getNextSibling()) node = node->getParentNode();
        node = node == root ? nullptr : node->getNextSibling();
    }
    return elements;
}

std::u16string localNameOf(const xercesc::DOMElement& element) {
    const XMLCh* local = element.getLocalName();
    if (local) return local;
    const std::u16string name = element.getTagName() ? element.getTagName() : u"";
    const size_t colon = name.find(u':');
    return colon == std::u16string::npos ? name : name.substr(colon + 1);
}

bool linksStyleSheet(const xercesc::DOMElement& element) {
    const std::u16string rel = platform::asciiLower(std::u16string(element.getAttribute(u"rel")));
    const char16_t* const space = u" \t\n\r\f";
    size_t at = 0;
    while ((at = rel.find_first_not_of(space, at)) != std::u16string::npos) {
        size_t end = rel.find_first_of(space, at);
        if (end == std::u16string::npos) end = rel.size();
        if (rel.compare(at, end - at, u"stylesheet") == 0) return true;
        at = end;
    }
    return false;
}

}  // namespace epub
