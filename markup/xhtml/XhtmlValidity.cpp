// Making a parsed page a valid XHTML 1.1 page as EPUB 2 reads it, and checking that it is one.
#include "markup/xhtml/XhtmlValidity.h"

#include <xercesc/dom/DOMAttr.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNamedNodeMap.hpp>
#include <xercesc/dom/DOMText.hpp>

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "markup/css/PresentationalStyles.h"
#include "markup/css/StyleHints.h"
#include "markup/css/StyleRuleText.h"
#include "markup/html/ElementKinds.h"
#include "markup/xhtml/AttributeValues.h"
#include "markup/xhtml/FormControls.h"
#include "markup/xhtml/XhtmlElementTable.h"
#include "markup/xhtml/XhtmlIds.h"
#include "markup/xml/XmlLibrary.h"

using namespace xercesc;

namespace epub {

namespace {

const std::u16string_view kXhtmlNamespace = u"http://www.w3.org/1999/xhtml";
const std::u16string_view kXmlnsNamespace = u"http://www.w3.org/2000/xmlns/";
const std::u16string_view kXmlNamespace = u"http://www.w3.org/XML/1998/namespace";
const char16_t kStyle[] = u"style";

// The elements that wrap what their parent may not hold, in order of preference: the first of
// them that the parent may hold and that may hold the stray node (itself or through another).
const char16_t* const kWrappers[] = {u"div", u"li", u"dd", u"td", u"tr"};
// How deep wrappers may nest to give a stray node a place (table, tr, td).
constexpr int kWrapperDepth = 3;

// The values required attributes get when the page lacks them; an element that lacks another
// required attribute gives way to its content.
const std::pair<std::u16string_view, std::u16string_view> kRequiredDefaults[] = {
    {u"alt", u""}, {u"type", u"text/css"}};

bool isSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

bool isBlank(const XMLCh* text) {
    for (; text && *text; ++text)
        if (!isSpace(*text)) return false;
    return true;
}

bool isText(const DOMNode& node) {
    return node.getNodeType() == DOMNode::TEXT_NODE || node.getNodeType() == DOMNode::CDATA_SECTION_NODE;
}

bool isXhtml(const DOMNode& node) {
    const XMLCh* uri = node.getNamespaceURI();
    return uri && kXhtmlNamespace == uri;
}

std::u16string_view localName(const DOMNode& node) {
    const XMLCh* name = node.getLocalName();
    return name ? std::u16string_view(name) : std::u16string_view(node.getNodeName());
}

// Scripts go; what a page shows without them (noscript) stays, as the book has no scripts.
bool isScript(std::u16string_view name) { return name == u"script"; }
bool isNoScript(std::u16string_view name) { return name == u"noscript"; }

// What the head holds once: a later title or base, which browsers do not use, goes.
const char16_t* const kOncePerHead[] = {u"title", u"base"};

// The row groups of a table, in the order XHTML 1.1 wants them; a table that has one holds its
// rows in them.
const char16_t kThead[] = u"thead";
const char16_t kTfoot[] = u"tfoot";
const char16_t kTbody[] = u"tbody";

bool isElementNamed(const DOMNode& node, std::u16string_view name) {
    return node.getNodeType() == DOMNode::ELEMENT_NODE && isXhtml(node) && localName(node) == name;
}

void removeNode(DOMNode* node) { node->getParentNode()->removeChild(node)->release(); }

// Puts the node's children where it stands and removes it; the first of them, or what
// followed the node when it had none.
DOMNode* unwrap(DOMNode* node) {
    DOMNode* parent = node->getParentNode();
    DOMNode* first = node->getFirstChild();
    DOMNode* next = node->getNextSibling();
    while (DOMNode* child = node->getFirstChild()) parent->insertBefore(child, node);
    parent->removeChild(node)->release();
    return first ? first : next;
}

// Entity references as their text: a reader without the DTD knows no entity but the five of XML.
void expandEntityReferences(DOMDocument& document) {
    std::vector<DOMNode*> references;
    std::vector<DOMNode*> pending{document.getDocumentElement()};
    while (!pending.empty()) {
        DOMNode* node = pending.back();
        pending.pop_back();
        if (!node) continue;
        if (node->getNodeType() == DOMNode::ENTITY_REFERENCE_NODE) {
            references.push_back(node);
            continue;
        }
        if (DOMNamedNodeMap* attributes = node->getAttributes()) {
            for (XMLSize_t i = 0; i < attributes->getLength(); ++i) {
                auto* attribute = static_cast<DOMAttr*>(attributes->item(i));
                for (DOMNode* part = attribute->getFirstChild(); part; part = part->getNextSibling()) {
                    if (part->getNodeType() == DOMNode::ENTITY_REFERENCE_NODE) {
                        const std::u16string value = fromXml(attribute->getValue());
                        attribute->setValue(value.c_str());
                        break;
                    }
                }
            }
        }
        for (DOMNode* child = node->getFirstChild(); child; child = child->getNextSibling()) pending.push_back(child);
    }
    // An attribute holds its references as children too, which the serializer writes.
    for (DOMNode* reference : references) {
        if (reference->getParentNode()->getNodeType() == DOMNode::ATTRIBUTE_NODE) continue;
        DOMNode* parent = reference->getParentNode();
        const XMLCh* text = reference->getTextContent();
        if (text && *text) parent->insertBefore(document.createTextNode(text), reference);
        parent->removeChild(reference)->release();
    }
}

bool sameNamespace(const XMLCh* a, const XMLCh* b) {
    if (!a || !*a) return !b || !*b;
    return b && std::u16string_view(a) == b;
}

// A page whose html element is in another namespace than XHTML's (the cleaning keeps an
// author's "http://www.w3.org/1999/xhTml") is no XHTML page at all: its elements in that
// namespace move into XHTML's.
void intoXhtmlNamespace(DOMDocument& document) {
    DOMElement* root = document.getDocumentElement();
    if (!root || isXhtml(*root) || localName(*root) != u"html") return;
    const std::u16string other = root->getNamespaceURI() ? fromXml(root->getNamespaceURI()) : std::u16string();
    std::vector<DOMElement*> pending{root};
    while (!pending.empty()) {
        DOMElement* element = pending.back();
        pending.pop_back();
        if (sameNamespace(element->getNamespaceURI(), other.c_str())) {
            const std::u16string name(localName(*element));
            element = static_cast<DOMElement*>(document.renameNode(element, kXhtmlNamespace.data(), name.c_str()));
            if (element->hasAttributeNS(kXmlnsNamespace.data(), u"xmlns"))
                element->removeAttributeNS(kXmlnsNamespace.data(), u"xmlns");
        }
        for (DOMElement* child = element->getFirstElementChild(); child; child = child->getNextElementSibling())
            pending.push_back(child);
    }
    root = document.getDocumentElement();
    root->setAttributeNS(kXmlnsNamespace.data(), u"xmlns", kXhtmlNamespace.data());
}

// The wrapper that gives `child` (an element's local name, or empty for text) a place in
// `parent`, or null.
const XhtmlElementRule* wrapperFor(const XhtmlElementRule& parent, std::u16string_view child, int depth = kWrapperDepth) {
    if (depth == 0) return nullptr;
    for (const char16_t* name : kWrappers) {
        if (!parent.allows(name)) continue;
        const XhtmlElementRule* wrapper = xhtmlElementRule(name);
        const bool holds = child.empty() ? wrapper->text : wrapper->allows(child);
        if (holds || wrapperFor(*wrapper, child, depth - 1)) return wrapper;
    }
    return nullptr;
}

std::u16string_view requiredDefault(std::u16string_view name, bool& found) {
    for (const auto& [attribute, value] : kRequiredDefaults) {
        if (attribute == name) {
            found = true;
            return value;
        }
    }
    found = false;
    return {};
}

class PageRepair {
public:
    explicit PageRepair(DOMDocument& document) : document_(document), styles_(document) {
        const XhtmlElementRule* head = xhtmlElementRule(u"head");
        const XhtmlElementRule* div = xhtmlElementRule(u"div");
        for (const char16_t* const* name = head->children; *name; ++name)
            if (!div->allows(*name)) headOnly_.insert(*name);
    }

    void run() {
        DOMElement* root = document_.getDocumentElement();
        if (!root || !isXhtml(*root)) return;
        const XhtmlElementRule* rule = xhtmlElementRule(localName(*root));
        if (!rule) return;
        fixAttributes(*root, *rule);
        // Each element is visited twice: before its children, to put them right, and after
        // them, to remove it when it must hold an element and has none left.
        std::vector<std::pair<DOMElement*, bool>> pending{{root, false}};
        while (!pending.empty()) {
            auto [element, done] = pending.back();
            pending.pop_back();
            const XhtmlElementRule& elementRule = *xhtmlElementRule(localName(*element));
            if (done) {
                if (!elementRule.mayBeEmpty && !element->getFirstElementChild()) emptied(*element);
                continue;
            }
            fixChildren(*element, elementRule);
            if (localName(*element) == u"head") keepFirstOfHead(*element);
            if (localName(*element) == u"table") fixRowGroups(*element);
            pending.emplace_back(element, true);
            for (DOMElement* child = element->getLastElementChild(); child; child = child->getPreviousElementSibling())
                if (isXhtml(*child)) pending.emplace_back(child, false);
        }
    }

private:
    // An element whose content model needs an element, without one: the head gets its title,
    // the body an empty div; any other holds nothing but white space and goes. The root stays.
    void emptied(DOMElement& element) {
        if (localName(element) == u"head") {
            element.appendChild(document_.createElementNS(kXhtmlNamespace.data(), u"title"));
        } else if (localName(element) == u"body") {
            // A page left with nothing to show (its one picture left out) is still a page.
            element.appendChild(document_.createElementNS(kXhtmlNamespace.data(), u"div"));
        } else if (&element != document_.getDocumentElement()) {
            removeNode(&element);
        }
    }

    // A second title (after the head, say) names nothing: browsers take the first.
    void keepFirstOfHead(DOMElement& head) {
        for (const char16_t* name : kOncePerHead) {
            bool seen = false;
            for (DOMElement* child = head.getFirstElementChild(); child;) {
                DOMElement* next = child->getNextElementSibling();
                if (isElementNamed(*child, name)) {
                    if (seen) removeNode(child);
                    seen = true;
                }
                child = next;
            }
        }
    }

    // A table with a head, foot or body holds its rows in row groups, one head and one foot, in
    // the order head, foot, bodies (browsers draw the foot last wherever it stands): bare rows go
    // into a body of their own, a second head or foot is another body.
    void fixRowGroups(DOMElement& table) {
        bool grouped = false;
        for (DOMElement* child = table.getFirstElementChild(); child; child = child->getNextElementSibling())
            if (isElementNamed(*child, kThead) || isElementNamed(*child, kTfoot) || isElementNamed(*child, kTbody)) grouped = true;
        if (!grouped) return;
        DOMElement* head = nullptr;
        DOMElement* foot = nullptr;
        DOMElement* firstBody = nullptr;
        for (DOMElement* child = table.getFirstElementChild(); child;) {
            if (isElementNamed(*child, u"tr")) child = static_cast<DOMElement*>(wrapRows(table, child));
            if ((isElementNamed(*child, kThead) && head) || (isElementNamed(*child, kTfoot) && foot))
                child = static_cast<DOMElement*>(document_.renameNode(child, kXhtmlNamespace.data(), kTbody));
            if (isElementNamed(*child, kThead)) head = child;
            if (isElementNamed(*child, kTfoot)) foot = child;
            if (isElementNamed(*child, kTbody) && !firstBody) firstBody = child;
            child = child->getNextElementSibling();
        }
        if (foot && firstBody && isAfter(*foot, *firstBody)) table.insertBefore(foot, firstBody);
        DOMElement* rows = foot ? foot : firstBody;
        if (head && rows && isAfter(*head, *rows)) table.insertBefore(head, rows);
    }

    // Moves `first` and the rows that follow it (with what lies between them) into a new body.
    DOMNode* wrapRows(DOMElement& table, DOMElement* first) {
        DOMElement* body = document_.createElementNS(kXhtmlNamespace.data(), kTbody);
        table.insertBefore(body, first);
        DOMNode* last = first;
        for (DOMNode* node = first; node && (node->getNodeType() != DOMNode::ELEMENT_NODE || isElementNamed(*node, u"tr"));
             node = node->getNextSibling())
            if (node->getNodeType() == DOMNode::ELEMENT_NODE) last = node;
        for (DOMNode* moved = body->getNextSibling(); moved;) {
            DOMNode* next = moved->getNextSibling();
            body->appendChild(moved);
            if (moved == last) break;
            moved = next;
        }
        return body;
    }

    static bool isAfter(const DOMNode& node, const DOMNode& other) {
        for (const DOMNode* sibling = other.getNextSibling(); sibling; sibling = sibling->getNextSibling())
            if (sibling == &node) return true;
        return false;
    }

    // An element only the head may hold, found elsewhere: style sheets, links and meta data go
    // to the head; a second title or base, which the head may not hold, goes.
    void toHead(DOMNode* node) {
        DOMElement* root = document_.getDocumentElement();
        DOMElement* head = root->getFirstElementChild();
        const std::u16string_view name = localName(*node);
        if (!head || !isXhtml(*head) || localName(*head) != u"head" || name == u"title" || name == u"base") {
            removeNode(node);
        } else {
            head->appendChild(node);
        }
    }

    // What `node`, a child of an element with `rule`, needs: its place there (null wrapper,
    // true), a wrapper (wrapper, true), or no place at all (null, false).
    std::pair<const XhtmlElementRule*, bool> placement(const XhtmlElementRule& rule, const DOMNode& node) const {
        if (isText(node)) {
            if (rule.text || isBlank(node.getNodeValue())) return {nullptr, true};
            const XhtmlElementRule* wrapper = wrapperFor(rule, {});
            return {wrapper, wrapper != nullptr};
        }
        const std::u16string_view name = localName(node);
        if (rule.allows(name)) return {nullptr, true};
        const XhtmlElementRule* wrapper = wrapperFor(rule, name);
        return {wrapper, wrapper != nullptr};
    }

    void fixChildren(DOMElement& element, const XhtmlElementRule& rule) {
        DOMNode* child = element.getFirstChild();
        while (child) {
            DOMNode* next = child->getNextSibling();
            const auto type = child->getNodeType();
            if (type == DOMNode::ELEMENT_NODE && isXhtml(*child)) {
                const std::u16string_view name = localName(*child);
                const XhtmlElementRule* childRule = xhtmlElementRule(name);
                auto& childElement = *static_cast<DOMElement*>(child);
                const std::optional<std::u16string> shown = childRule ? std::nullopt : formControlText(childElement);
                if (isScript(name)) {
                    removeNode(child);
                } else if (isNoScript(name)) {
                    next = unwrap(child);
                } else if (shown) {
                    next = showControl(childElement, *shown);
                } else if (!childRule && (childElement.hasAttribute(u"id") || isFormElement(name))) {
                    // An element a page may not hold (section, article, ...) that links may point
                    // to becomes the container that may stand there, with its id; so does a
                    // part of a form, whose content shows, with the class that may hide it.
                    if (isFormControl(name)) setApart(childElement);
                    next = retag(childElement, rule);
                } else if (!childRule || !fixAttributes(*static_cast<DOMElement*>(child), *childRule)) {
                    next = unwrap(child);
                } else if (const auto [wrapper, placed] = placement(rule, *child); placed) {
                    if (wrapper) next = wrap(element, rule, child, *wrapper);
                } else if (headOnly_.count(std::u16string(name))) {
                    toHead(child);
                } else {
                    next = unwrap(child);
                }
            } else if (isText(*child)) {
                if (const auto [wrapper, placed] = placement(rule, *child); !placed) {
                    removeNode(child);
                } else if (wrapper) {
                    next = wrap(element, rule, child, *wrapper);
                }
            }
            child = next;
        }
    }

    // A form control gives way to the text it shows, in a span with the control's class, id and
    // style (what styles it or hides it, and what links lead to) when it has any; the span or
    // text, to be put right like any other. A control that shows no text and carries none goes.
    DOMNode* showControl(DOMElement& control, const std::u16string& text) {
        static const char16_t* const kept[] = {u"class", u"id", u"style", u"title", u"lang", u"dir"};
        DOMNode* next = control.getNextSibling();
        DOMElement* span = document_.createElementNS(kXhtmlNamespace.data(), u"span");
        bool marked = false;
        for (const char16_t* name : kept) {
            if (!control.hasAttribute(name)) continue;
            span->setAttribute(name, control.getAttribute(name));
            marked = marked || name != std::u16string_view(u"title");
        }
        if (const XMLCh* lang = control.getAttributeNS(kXmlNamespace.data(), u"lang"); lang && *lang)
            span->setAttributeNS(kXmlNamespace.data(), u"xml:lang", lang);
        const bool keepsSpace = keepsWhiteSpace(localName(control));
        if (!marked && !keepsSpace) {
            span->release();
            if (text.empty()) {
                removeNode(&control);
                return next;
            }
            DOMText* shown = document_.createTextNode(text.c_str());
            control.getParentNode()->replaceChild(shown, &control)->release();
            setApart(*shown);
            return shown;
        }
        if (keepsSpace) {
            const std::u16string own = fromXml(span->getAttribute(kStyle));
            span->setAttribute(kStyle, (u"white-space: pre-wrap" + (isBlank(own.c_str()) ? u"" : u"; " + own)).c_str());
        }
        if (!text.empty()) span->appendChild(document_.createTextNode(text.c_str()));
        control.getParentNode()->replaceChild(span, &control)->release();
        setApart(*span);
        return span;
    }

    // A control is a box of its own in a browser, with room around it: its text is set apart by
    // a space from text or an element that would otherwise run into it ("All MethodsStatic
    // Methods" of two buttons side by side).
    void setApart(DOMNode& control) {
        DOMNode* parent = control.getParentNode();
        const auto touches = [](const DOMNode* other, bool before) {
            if (!other) return false;
            if (isText(*other)) {
                const std::u16string_view text(other->getNodeValue());
                return !text.empty() && !isSpace(before ? text.back() : text.front());
            }
            return other->getNodeType() == DOMNode::ELEMENT_NODE;
        };
        if (touches(control.getPreviousSibling(), true)) parent->insertBefore(document_.createTextNode(u" "), &control);
        if (touches(control.getNextSibling(), false))
            parent->insertBefore(document_.createTextNode(u" "), control.getNextSibling());
    }

    // Replaces `element` with a div, or a span where its parent may not hold a div or it is an
    // inline element, that carries its attributes and its children; the new element, to be put
    // right like any other. Where neither may stand, the element gives way to its content.
    DOMNode* retag(DOMElement& element, const XhtmlElementRule& parentRule) {
        const bool inline_ = isElementOfKind(utf8FromXml(element.getLocalName()), ElementKind::Inline);
        const char16_t* name = parentRule.allows(u"div") && !(inline_ && parentRule.allows(u"span")) ? u"div"
                               : parentRule.allows(u"span")                                         ? u"span"
                                                                                                    : nullptr;
        if (!name) return unwrap(&element);
        DOMElement* box = document_.createElementNS(kXhtmlNamespace.data(), name);
        DOMNamedNodeMap* attributes = element.getAttributes();
        for (XMLSize_t i = 0; attributes && i < attributes->getLength(); ++i) {
            const auto* attribute = static_cast<const DOMAttr*>(attributes->item(i));
            const XMLCh* uri = attribute->getNamespaceURI();
            if (uri && kXmlnsNamespace == uri) continue;
            box->setAttributeNS(uri, attribute->getName(), attribute->getValue());
        }
        while (DOMNode* child = element.getFirstChild()) box->appendChild(child);
        element.getParentNode()->replaceChild(box, &element)->release();
        return box;
    }

    // Wraps `first` and the siblings after it that need the same wrapper (with the white space
    // between them) in a new `wrapper`; what follows the wrapper.
    DOMNode* wrap(DOMElement& parent, const XhtmlElementRule& rule, DOMNode* first, const XhtmlElementRule& wrapper) {
        DOMElement* box = document_.createElementNS(kXhtmlNamespace.data(), wrapper.name);
        parent.insertBefore(box, first);
        box->appendChild(first);
        for (;;) {
            DOMNode* candidate = box->getNextSibling();
            while (candidate && isText(*candidate) && isBlank(candidate->getNodeValue())) candidate = candidate->getNextSibling();
            if (!candidate || !joins(rule, *candidate, wrapper)) break;
            while (box->getNextSibling() != candidate) box->appendChild(box->getNextSibling());
            box->appendChild(candidate);
        }
        return box->getNextSibling();
    }

    bool joins(const XhtmlElementRule& rule, const DOMNode& node, const XhtmlElementRule& wrapper) const {
        if (node.getNodeType() == DOMNode::ELEMENT_NODE) {
            if (!isXhtml(node)) return false;
            const XhtmlElementRule* nodeRule = xhtmlElementRule(localName(node));
            if (!nodeRule || isScript(localName(node))) return false;
        } else if (!isText(node)) {
            return false;
        }
        return placement(rule, node).first == &wrapper;
    }

    // Drops what the element may not carry (presentation as style declarations), completes the
    // required attributes; false when a required one cannot be had.
    bool fixAttributes(DOMElement& element, const XhtmlElementRule& rule) {
        const std::u16string_view name = localName(element);
        std::vector<DOMAttr*> attributes;
        DOMNamedNodeMap* map = element.getAttributes();
        for (XMLSize_t i = 0; map && i < map->getLength(); ++i) attributes.push_back(static_cast<DOMAttr*>(map->item(i)));

        std::vector<std::u16string> hints;
        for (DOMAttr* attribute : attributes) {
            const std::u16string_view attributeName(attribute->getName());
            const XMLCh* uri = attribute->getNamespaceURI();
            if (uri && kXmlnsNamespace == uri) continue;
            if (const XhtmlAttributeRule* attributeRule = rule.attribute(attributeName)) {
                const std::u16string value = fromXml(attribute->getValue());
                if (const std::optional<std::u16string> valid = validAttributeValue(*attributeRule, value)) {
                    if (*valid != value) attribute->setValue(valid->c_str());
                    continue;
                }
            } else {
                const std::u16string css = cssForAttribute(name, attributeName, fromXml(attribute->getValue()));
                if (!css.empty() && rule.attribute(kStyle)) hints.push_back(css);
                // An anchor's name was the target of links before ids were.
                if (name == u"a" && attributeName == u"name" && !element.hasAttribute(u"id"))
                    element.setAttribute(u"id", attribute->getValue());
            }
            element.removeAttributeNode(attribute)->release();
        }
        if (!hints.empty()) styles_.add(element, name, hints);
        for (std::size_t i = 0; i < rule.attributeCount; ++i) {
            const XhtmlAttributeRule& attribute = rule.attributes[i];
            if (!attribute.required || element.hasAttribute(attribute.name)) continue;
            bool found = false;
            const std::u16string value(requiredDefault(attribute.name, found));
            if (!found || !attribute.accepts(value)) return false;
            element.setAttribute(attribute.name, value.c_str());
        }
        return true;
    }

    DOMDocument& document_;
    const StyleHints styles_;
    // What only the head may hold (title, style, ...): its text would make no sense elsewhere.
    std::unordered_set<std::u16string> headOnly_;
};

class FaultFinder {
public:
    std::string find(const DOMDocument& document) {
        const DOMElement* root = document.getDocumentElement();
        if (!root || !isXhtml(*root) || localName(*root) != u"html") return "the root is no XHTML html element";
        std::vector<const DOMNode*> pending{root};
        while (!pending.empty()) {
            const DOMNode* node = pending.back();
            pending.pop_back();
            const std::string fault = check(*node);
            if (!fault.empty()) return fault;
            for (const DOMNode* child = node->getFirstChild(); child; child = child->getNextSibling())
                if (child->getNodeType() != DOMNode::ELEMENT_NODE || isXhtml(*child)) pending.push_back(child);
        }
        return {};
    }

private:
    std::string check(const DOMNode& node) {
        if (node.getNodeType() == DOMNode::ENTITY_REFERENCE_NODE) return "entity reference &" + utf8FromXml(node.getNodeName()) + ";";
        if (node.getNodeType() != DOMNode::ELEMENT_NODE) return {};
        const auto& element = static_cast<const DOMElement&>(node);
        const std::string name = utf8FromXml(element.getLocalName());
        const XhtmlElementRule* rule = xhtmlElementRule(localName(element));
        if (!rule) return name + ": no element of a page";
        bool hasElement = false;
        bool rowGroups = false;
        bool rows = false;
        int titles = 0;
        for (const DOMNode* child = element.getFirstChild(); child; child = child->getNextSibling()) {
            if (child->getNodeType() == DOMNode::ELEMENT_NODE) {
                hasElement = true;
                rowGroups = rowGroups || isElementNamed(*child, kThead) || isElementNamed(*child, kTfoot) ||
                            isElementNamed(*child, kTbody);
                rows = rows || isElementNamed(*child, u"tr");
                if (isElementNamed(*child, u"title") && ++titles > 1) return name + ": holds a second title";
                if (isXhtml(*child) && !rule->allows(localName(*child)))
                    return name + ": holds " + utf8FromXml(child->getLocalName());
            } else if (isText(*child) && !rule->text && !isBlank(child->getNodeValue())) {
                return name + ": holds text";
            }
        }
        if (!rule->mayBeEmpty && !hasElement) return name + ": holds no element";
        if (rowGroups && rows) return name + ": holds rows beside row groups";
        const DOMNamedNodeMap* map = element.getAttributes();
        for (XMLSize_t i = 0; map && i < map->getLength(); ++i) {
            const auto* attribute = static_cast<const DOMAttr*>(map->item(i));
            const XMLCh* uri = attribute->getNamespaceURI();
            if (uri && kXmlnsNamespace == uri) continue;
            const XhtmlAttributeRule* attributeRule = rule->attribute(attribute->getName());
            if (!attributeRule) return name + ": carries " + utf8FromXml(attribute->getName());
            const std::u16string value = fromXml(attribute->getValue());
            if (validAttributeValue(*attributeRule, value) != value)
                return name + ": " + utf8FromXml(attribute->getName()) + "=\"" + utf8FromXml(attribute->getValue()) + "\"";
            if (attributeRule->kind == XhtmlAttributeKind::Id && !isValidXhtmlId(fromXml(attribute->getValue())))
                return name + ": the id \"" + utf8FromXml(attribute->getValue()) + "\" is no name";
            if (attributeRule->kind == XhtmlAttributeKind::Id && !ids_.insert(fromXml(attribute->getValue())).second)
                return name + ": repeats the id " + utf8FromXml(attribute->getValue());
        }
        for (std::size_t i = 0; i < rule->attributeCount; ++i)
            if (rule->attributes[i].required && !element.hasAttribute(rule->attributes[i].name))
                return name + ": lacks " + utf8FromXml(rule->attributes[i].name);
        return {};
    }

    std::unordered_set<std::u16string> ids_;
};

}  // namespace

void makeValidXhtml(DOMDocument& document) {
    intoXhtmlNamespace(document);
    expandEntityReferences(document);
    unescapeMadeStyleRules(document);
    PageRepair(document).run();
    makeIdsUnique(document);
}

std::string xhtmlValidityFault(const DOMDocument& document) { return FaultFinder().find(document); }

}  // namespace epub
