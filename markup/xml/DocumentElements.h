#pragma once
// The elements of a document in document order, and what an element is called.
#include <string>
#include <vector>
#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNode.hpp>

namespace epub {

// The elements at and below `root`, in document order. Collected first, so that the caller may
// change or remove them as it goes.
std::vector<xercesc::DOMElement*> elementsBelow(xercesc::DOMNode* root);

// The document's first element of that tag name, in document order; null when it has none.
xercesc::DOMElement* firstElement(xercesc::DOMDocument& document, const char16_t* tagName);

// The element's name without a prefix ("a" for "a" and for "h:a").
std::u16string localNameOf(const xercesc::DOMElement& element);

// Whether the element's rel attribute lists "stylesheet" among its words, in any letter case
// ("alternate stylesheet" too).
bool linksStyleSheet(const xercesc::DOMElement& element);

}  // namespace epub
