// The id attributes of a page's document.
#include "package/DocumentIds.h"

#include <type_traits>
#include <xercesc/dom/DOMElement.hpp>

#include "markup/xml/DocumentElements.h"

namespace epub {

// Gathers a page's distinct id values into a set for membership tests.
static_assert(std::is_same<XMLCh, char16_t>::value, "wide strings are handed to Xerces as they are");

std::set<std::u16string> collectIds(xercesc::DOMNode* root) {
    std::set<std::u16string> ids;
    for (xercesc::DOMElement* element : elementsBelow(root)) {
        const XMLCh* id = element->getAttribute(u"id");
        // Xerces gives an empty string for a missing attribute; unchecked, it would enter the set
        // as an id.
        if (id && *id) ids.insert(id);
    }
    return ids;
}

}  // namespace epub
