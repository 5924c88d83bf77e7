// The elements of a document in document order, what an element is called and what namespace
// it is in, and the words of an attribute's value.
#include "markup/xml/DocumentElements.h"

#include <string>
#include <type_traits>

#include "platform/Strings.h"

namespace epub {

// Literals such as u"rel" and std::u16string values pass to and from Xerces below without
// conversion, so a build where XMLCh is another type has to stop here.
static_assert(std::is_same<XMLCh, char16_t>::value, "wide strings are handed to Xerces as they are");

namespace {

bool isXmlSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

// The count takes in the terminator of `b`, so a longer `a` that only starts with it does not
// match: "html5" differs from "html" at the fifth unit. A null `a` equals nothing, which is how
// nodes without a namespace or local name fall out of every test built on this.
bool same(const XMLCh* a, const char16_t* b) { return a && std::char_traits<char16_t>::compare(a, b, std::char_traits<char16_t>::length(b) + 1) == 0; }

// Calls `visit` for each element at and below `root` in document order until it returns true.
// A pre-order walk along the sibling links: no stack for the nesting of the page, and no indexed
// child lists, which Xerces walks from the first child on every call.
template <typename Visit>
void walkElements(xercesc::DOMNode* root, Visit visit) {
    xercesc::DOMNode* node = root;
    while (node) {
        // A true result ends the whole walk, not just this branch. The node's children and
        // siblings are read after the visit, so `visit` must leave the node in its place.
        if (node->getNodeType() == xercesc::DOMNode::ELEMENT_NODE && visit(static_cast<xercesc::DOMElement*>(node)))
            return;
        if (xercesc::DOMNode* child = node->getFirstChild()) {
            node = child;
            continue;
        }
        while (node != root && !node->getNextSibling()) node = node->getParentNode();
        // The climb stops at `root` or at a node with a next sibling. Ending at `root` keeps the
        // walk out of root's own siblings, also when `root` has no children. With root holding
        // a(b) and c, the order is root, a, b, c.
        node = node == root ? nullptr : node->getNextSibling();
    }
}

bool namedAs(const xercesc::DOMElement& element, const char16_t* namespaceUri, const char16_t* localName) {
    return same(element.getLocalName(), localName) && same(element.getNamespaceURI(), namespaceUri);
}

template <typename Match>
std::vector<xercesc::DOMElement*> collected(xercesc::DOMNode* root, Match match) {
    std::vector<xercesc::DOMElement*> elements;
    walkElements(root, [&](xercesc::DOMElement* element) {
        if (match(*element)) elements.push_back(element);
        // False keeps the walk going to the end, so no match is missed.
        return false;
    });
    return elements;
}

template <typename Match>
xercesc::DOMElement* firstMatch(xercesc::DOMNode* root, Match match) {
    xercesc::DOMElement* found = nullptr;
    walkElements(root, [&](xercesc::DOMElement* element) {
        if (match(*element)) found = element;
        // True at the first match ends the walk, so a later match cannot replace it.
        return found != nullptr;
    });
    return found;
}

}  // namespace

std::vector<xercesc::DOMElement*> elementsBelow(xercesc::DOMNode* root) {
    return collected(root, [](const xercesc::DOMElement&) { return true; });
}

std::vector<xercesc::DOMElement*> elementsNamed(xercesc::DOMNode* root, const char16_t* tagName) {
    return collected(root, [tagName](const xercesc::DOMElement& element) { return same(element.getTagName(), tagName); });
}

std::vector<xercesc::DOMElement*> elementsNamed(xercesc::DOMNode* root, const char16_t* namespaceUri,
                                                const char16_t* localName) {
    return collected(root, [&](const xercesc::DOMElement& element) { return namedAs(element, namespaceUri, localName); });
}

xercesc::DOMElement* firstElement(xercesc::DOMNode* root, const char16_t* tagName) {
    return firstMatch(root, [tagName](const xercesc::DOMElement& element) { return same(element.getTagName(), tagName); });
}

xercesc::DOMElement* firstElement(xercesc::DOMNode* root, const char16_t* namespaceUri, const char16_t* localName) {
    return firstMatch(root, [&](const xercesc::DOMElement& element) { return namedAs(element, namespaceUri, localName); });
}

std::u16string localNameOf(const xercesc::DOMElement& element) {
    const XMLCh* local = element.getLocalName();
    // An element made without a namespace has no local name; its tag name is cut after the first
    // colon instead, so "svg:path" gives "path" and "path" stays whole.
    if (local) return local;
    const std::u16string name = element.getTagName() ? element.getTagName() : u"";
    const size_t colon = name.find(u':');
    return colon == std::u16string::npos ? name : name.substr(colon + 1);
}

bool inNamespace(const xercesc::DOMNode& node, const char16_t* namespaceUri) {
    return same(node.getNamespaceURI(), namespaceUri);
}

bool isXhtml(const xercesc::DOMNode& node) { return inNamespace(node, kXhtmlNamespace); }

bool isXhtmlElement(const xercesc::DOMNode& node, std::u16string_view localName) {
    const XMLCh* local = node.getLocalName();
    // The null test has to come before the comparison, which builds a string view from the
    // pointer.
    return node.getNodeType() == xercesc::DOMNode::ELEMENT_NODE && isXhtml(node) && local && localName == local;
}

std::vector<std::u16string> attributeTokens(const std::u16string& value) {
    std::vector<std::u16string> out;
    std::u16string token;
    for (char16_t c : value) {
        if (isXmlSpace(c)) {
            // Runs of white space and leading space give no empty tokens: " a  b" yields "a" and
            // "b". Repeated words are kept, in order.
            if (!token.empty()) out.push_back(token);
            token.clear();
        } else {
            token += c;
        }
    }
    // The last word has no white space after it to push it out.
    if (!token.empty()) out.push_back(token);
    return out;
}

bool linksStyleSheet(const xercesc::DOMElement& element) {
    const std::u16string rel = platform::asciiLower(std::u16string(element.getAttribute(u"rel")));
    // Form feed separates words here, unlike in isXmlSpace.
    const char16_t* const space = u" \t\n\r\f";
    size_t at = 0;
    while ((at = rel.find_first_not_of(space, at)) != std::u16string::npos) {
        size_t end = rel.find_first_of(space, at);
        // Without a separator after it, the last word runs to the end. In "alternate stylesheet"
        // the words span 0 to 9 and 10 to 20, and the second matches. Whole words are compared, so
        // "stylesheets" does not.
        if (end == std::u16string::npos) end = rel.size();
        if (rel.compare(at, end - at, u"stylesheet") == 0) return true;
        at = end;
    }
    return false;
}

}  // namespace epub
