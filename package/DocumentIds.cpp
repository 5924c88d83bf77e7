// The id attributes of a page's document.
#include "package/DocumentIds.h"

#include <type_traits>
#include <xercesc/dom/DOMElement.hpp>

namespace epub {

static_assert(std::is_same<XMLCh, char16_t>::value, "wide strings are handed to Xerces as they are");

std::set<std::u16string> collectIds(xercesc::DOMNode* root) {
    std::set<std::u16string> ids;
    // A pre-order walk along the sibling links: no stack for the nesting of the page.
    xercesc::DOMNode* node = root;
    while (node) {
        if (node->getNodeType() == xercesc::DOMNode::ELEMENT_NODE) {
            const XMLCh* id = static_cast<xercesc::DOMElement*>(node)->getAttribute(u"id");
            if (id && *id) ids.insert(id);
        }
        if (xercesc::DOMNode* child = node->getFirstChild()) {
            node = child;
            continue;
        }
        while (node != root && !node->getNextSibling()) node = node->getParentNode();
        node = node == root ? nullptr : node->getNextSibling();
    }
    return ids;
}

}  // namespace epub
