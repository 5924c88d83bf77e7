#pragma once
// The elements of a document in document order, what an element is called and what namespace
// it is in, and the words of an attribute's value.
#include <string>
#include <string_view>
#include <vector>
#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNode.hpp>

namespace epub {

// The namespace of XHTML's elements.
inline constexpr char16_t kXhtmlNamespace[] = u"http://www.w3.org/1999/xhtml";
// The namespace of the XLink attributes SVG's references were written in before SVG 2's href.
inline constexpr char16_t kXlinkNamespace[] = u"http://www.w3.org/1999/xlink";

// The elements at and below `root`, in document order. Collected first, so that the caller may
// change or remove them as it goes.
std::vector<xercesc::DOMElement*> elementsBelow(xercesc::DOMNode* root);

// The elements at and below `root` of that tag name (prefix included, as written), or of that
// namespace and local name, in document order. Unlike Xerces' live node lists, which walk the
// document again from its start after every change to it, these are collected in one walk.
std::vector<xercesc::DOMElement*> elementsNamed(xercesc::DOMNode* root, const char16_t* tagName);
std::vector<xercesc::DOMElement*> elementsNamed(xercesc::DOMNode* root, const char16_t* namespaceUri,
                                                const char16_t* localName);

// The first element at or below `root` of that tag name, or of that namespace and local name, in
// document order; null when it has none.
xercesc::DOMElement* firstElement(xercesc::DOMNode* root, const char16_t* tagName);
xercesc::DOMElement* firstElement(xercesc::DOMNode* root, const char16_t* namespaceUri, const char16_t* localName);

// The element's name without a prefix ("a" for "a" and for "h:a").
std::u16string localNameOf(const xercesc::DOMElement& element);

// Whether the node (an element or an attribute) is in that namespace; other nodes, and those
// made without a namespace, are in none.
bool inNamespace(const xercesc::DOMNode& node, const char16_t* namespaceUri);
// Whether the node is in XHTML's namespace.
bool isXhtml(const xercesc::DOMNode& node);
// Whether the node is an XHTML element of that local name.
bool isXhtmlElement(const xercesc::DOMNode& node, std::u16string_view localName);

// The parts of an attribute's value that XML's white space (space, tab, line feed, carriage
// return) separates: id references, classes, roles.
std::vector<std::u16string> attributeTokens(const std::u16string& value);

// Whether the element's rel attribute lists "stylesheet" among its words, in any letter case
// ("alternate stylesheet" too).
bool linksStyleSheet(const xercesc::DOMElement& element);

}  // namespace epub
