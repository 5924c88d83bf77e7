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
#include "markup/xml/DocumentElements.h"
#include "markup/xml/XmlLibrary.h"

using namespace xercesc;

namespace epub {

namespace {

const std::u16string_view kXmlnsNamespace = u"http://www.w3.org/2000/xmlns/";
const std::u16string_view kXmlNamespace = u"http://www.w3.org/XML/1998/namespace";
const char16_t kStyle[] = u"style";

// The elements that wrap what their parent may not hold, in order of preference: the first of
// them that the parent may hold and that may hold the stray node (itself or through another).
const char16_t* const kWrappers[] = {u"div", u"li", u"dd", u"td", u"tr"};
// How deep wrappers may nest to give a stray node a place (table, tr, td).
constexpr int kWrapperDepth = 3;

// XHTML 1.1 elements HTML5 has not kept, in an HTML5 page: the element that stands for each, and
// the style that gives what it showed.
struct StandIn {
    std::u16string_view from;
    const char16_t* to;
    std::u16string_view style;
};
const StandIn kHtml5StandIns[] = {
    {u"acronym", u"abbr", u""},
    {u"tt", u"span", u"font-family: monospace"},
    {u"big", u"span", u"font-size: larger"},
};

// The values required attributes get when the page lacks them; an element that lacks another
// required attribute gives way to its content.
const std::pair<std::u16string_view, std::u16string_view> kRequiredDefaults[] = {
    {u"alt", u""}, {u"type", u"text/css"}, {u"value", u""}};

bool isSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

bool isBlank(const XMLCh* text) {
    for (; text && *text; ++text)
        if (!isSpace(*text)) return false;
    return true;
}

bool isText(const DOMNode& node) {
    return node.getNodeType() == DOMNode::TEXT_NODE || node.getNodeType() == DOMNode::CDATA_SECTION_NODE;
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

// A canvas draws only by script, which no page of the book has: one that holds nothing to show
// in its place shows nothing at all, and EPUB 3 wants that fallback.
bool isBareCanvas(const DOMElement& element) {
    if (localName(element) != u"canvas") return false;
    for (const DOMNode* child = element.getFirstChild(); child; child = child->getNextSibling())
        if (child->getNodeType() == DOMNode::ELEMENT_NODE || (isText(*child) && !isBlank(child->getNodeValue())))
            return false;
    return true;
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
            element = static_cast<DOMElement*>(document.renameNode(element, kXhtmlNamespace, name.c_str()));
            if (element->hasAttributeNS(kXmlnsNamespace.data(), u"xmlns"))
                element->removeAttributeNS(kXmlnsNamespace.data(), u"xmlns");
        }
        for (DOMElement* child = element->getFirstElementChild(); child; child = child->getNextElementSibling())
            pending.push_back(child);
    }
    root = document.getDocumentElement();
    root->setAttributeNS(kXmlnsNamespace.data(), u"xmlns", kXhtmlNamespace);
}

// The value a required attribute the element lacks gets: a map that HTML5 names by its name
// keeps the name XHTML 1.1 gave it by its id; others take the defaults.
std::optional<std::u16string> requiredValue(const DOMElement& element, std::u16string_view name) {
    if (name == u"name" && localName(element) == u"map" && element.hasAttribute(u"id"))
        return fromXml(element.getAttribute(u"id"));
    for (const auto& [attribute, value] : kRequiredDefaults)
        if (attribute == name) return std::u16string(value);
    return std::nullopt;
}

// Whether the element carries one attribute of each set of which the rule requires one.
bool hasRequiredChoices(const XhtmlElementRule& rule, const DOMElement& element) {
    for (const char16_t* const* const* choice = rule.requiredChoices; choice && *choice; ++choice) {
        bool found = false;
        for (const char16_t* const* name = *choice; *name && !found; ++name) found = element.hasAttribute(*name);
        if (!found) return false;
    }
    return true;
}

// How well `rule` fits `element`: -1 when it lacks a required attribute that cannot be had, else
// the number of its attributes the rule lets it keep as they are.
int fitOf(const XhtmlElementRule& rule, const DOMElement& element) {
    if (!hasRequiredChoices(rule, element)) return -1;
    for (std::size_t i = 0; i < rule.attributeCount; ++i) {
        const XhtmlAttributeRule& attribute = rule.attributes[i];
        if (!attribute.required || element.hasAttribute(attribute.name)) continue;
        const std::optional<std::u16string> value = requiredValue(element, attribute.name);
        if (!value || !attribute.accepts(*value)) return -1;
    }
    int kept = 0;
    const DOMNamedNodeMap* map = element.getAttributes();
    for (XMLSize_t i = 0; map && i < map->getLength(); ++i) {
        const auto* attribute = static_cast<const DOMAttr*>(map->item(i));
        const XhtmlAttributeRule* attributeRule = rule.attribute(attribute->getName());
        if (attributeRule && validAttributeValue(*attributeRule, fromXml(attribute->getValue())) == fromXml(attribute->getValue()))
            ++kept;
    }
    return kept;
}

// The grammar a page keeps to: XHTML 1.1's, in which each element has one rule wherever it
// stands, or HTML5's, in which some elements hold different content in different places (the
// rule of a child is one its parent's rule names), and several rules of one name differ in the
// attributes they require (meta with name and content, or with charset).
class PageGrammar {
public:
    explicit PageGrammar(EpubVersion version) : html5_(version == EpubVersion::Epub3) {}

    const XhtmlElementRule* root(std::u16string_view name) const {
        if (!html5_) return xhtmlElementRule(name);
        const XhtmlElementRule* rule = html5RootRule();
        return rule->name == name ? rule : nullptr;
    }

    // The rule of `name` as a child of an element of `parent`, the one that fits `element` best
    // when there are several; null when the parent may not hold it (or it fits none).
    const XhtmlElementRule* child(const XhtmlElementRule& parent, std::u16string_view name, const DOMElement* element) const {
        if (!parent.childRules) return parent.allows(name) ? xhtmlElementRule(name) : nullptr;
        std::vector<const XhtmlElementRule*> found;
        for (std::size_t i = 0; parent.children[i]; ++i)
            if (parent.children[i] == name) found.push_back(parent.childRules[i]);
        return best(found, element);
    }

    // The rule of `name` wherever it may stand, for an element not yet in its place: null when no
    // page may hold it.
    const XhtmlElementRule* anywhere(std::u16string_view name, const DOMElement* element) const {
        if (!html5_) return xhtmlElementRule(name);
        const auto [first, last] = html5ElementRules(name);
        std::vector<const XhtmlElementRule*> found;
        for (const XhtmlElementRule* rule = first; rule != last; ++rule) found.push_back(rule);
        const XhtmlElementRule* rule = best(found, element);
        return rule || found.empty() ? rule : found.front();
    }

    // The wrapper that gives `child` (an element's local name, or empty for text) a place in
    // `parent`, or null.
    const XhtmlElementRule* wrapperFor(const XhtmlElementRule& parent, std::u16string_view child, const DOMElement* element,
                                       int depth = kWrapperDepth) const {
        if (depth == 0) return nullptr;
        for (const char16_t* name : kWrappers) {
            const XhtmlElementRule* wrapper = this->child(parent, name, nullptr);
            if (!wrapper) continue;
            const bool holds = child.empty() ? wrapper->text : this->child(*wrapper, child, element) != nullptr;
            if (holds || wrapperFor(*wrapper, child, element, depth - 1)) return wrapper;
        }
        return nullptr;
    }

private:
    // The rule that keeps most of the element's content, then most of its attributes; null
    // when it lacks what each of them requires.
    static const XhtmlElementRule* best(const std::vector<const XhtmlElementRule*>& rules, const DOMElement* element) {
        if (rules.empty()) return nullptr;
        if (!element || rules.size() == 1) return rules.front();
        const XhtmlElementRule* chosen = nullptr;
        std::pair<int, int> chosenFit{-1, -1};
        for (const XhtmlElementRule* rule : rules) {
            const int attributes = fitOf(*rule, *element);
            if (attributes < 0) continue;
            const std::pair<int, int> fit{contentFitOf(*rule, *element), attributes};
            if (fit > chosenFit) {
                chosen = rule;
                chosenFit = fit;
            }
        }
        return chosen;
    }

    // How many of the element's children the rule lets it hold where they are.
    static int contentFitOf(const XhtmlElementRule& rule, const DOMElement& element) {
        int kept = 0;
        for (const DOMNode* child = element.getFirstChild(); child; child = child->getNextSibling()) {
            if (child->getNodeType() == DOMNode::ELEMENT_NODE && isXhtml(*child)) {
                kept += rule.allows(localName(*child)) ? 1 : 0;
            } else if (isText(*child) && !isBlank(child->getNodeValue())) {
                kept += rule.text ? 1 : 0;
            }
        }
        return kept;
    }

    bool html5_;
};

class PageRepair {
public:
    PageRepair(DOMDocument& document, EpubVersion version)
        : document_(document), grammar_(version), styles_(document), html5_(version == EpubVersion::Epub3) {
        const XhtmlElementRule* html = grammar_.root(u"html");
        const XhtmlElementRule* head = grammar_.child(*html, u"head", nullptr);
        const XhtmlElementRule* body = grammar_.child(*html, u"body", nullptr);
        const XhtmlElementRule* div = grammar_.child(*body, u"div", nullptr);
        for (const char16_t* const* name = head->children; *name; ++name)
            if (!div->allows(*name) || (html5_ && !isScript(*name) && !isNoScript(*name))) headOnly_.insert(*name);
    }

    void run() {
        DOMElement* root = document_.getDocumentElement();
        if (!root || !isXhtml(*root)) return;
        const XhtmlElementRule* rule = grammar_.root(localName(*root));
        if (!rule) return;
        fixAttributes(*root, *rule);
        // Each element is visited twice: before its children, to put them right, and after
        // them, to remove it when it must hold an element and has none left.
        struct Visit {
            DOMElement* element;
            const XhtmlElementRule* rule;
            bool done;
        };
        std::vector<Visit> pending{{root, rule, false}};
        while (!pending.empty()) {
            auto [element, elementRule, done] = pending.back();
            pending.pop_back();
            if (done) {
                if (html5_ && isBareCanvas(*element)) {
                    removeNode(element);
                    continue;
                }
                if (!elementRule->mayBeEmpty && !element->getFirstElementChild()) emptied(*element);
                continue;
            }
            fixChildren(*element, *elementRule);
            if (localName(*element) == u"head") keepFirstOfHead(*element);
            if (localName(*element) == u"table") fixRowGroups(*element);
            pending.push_back({element, elementRule, true});
            for (DOMElement* child = element->getLastElementChild(); child; child = child->getPreviousElementSibling()) {
                if (!isXhtml(*child)) {
                    fixForeignReferences(*child);
                    continue;
                }
                const XhtmlElementRule* childRule = grammar_.child(*elementRule, localName(*child), child);
                // A child put right under the rule it has wherever it stands keeps to the one of its place.
                if (html5_ && childRule) fixAttributes(*child, *childRule);
                if (childRule) pending.push_back({child, childRule, false});
            }
        }
    }

private:
    // SVG and MathML keep to grammars of their own; only their references ("href", and SVG's
    // older "xlink:href") are carried as the page's are.
    static void fixForeignReferences(DOMElement& root) {
        for (DOMElement* element : elementsBelow(&root)) {
            for (DOMAttr* attribute : {element->getAttributeNode(u"href"), element->getAttributeNodeNS(kXlinkNamespace, u"href")}) {
                if (!attribute) continue;
                const std::u16string value = fromXml(attribute->getValue());
                const std::u16string reference = loadedReference(value);
                if (reference != value) attribute->setValue(reference.c_str());
            }
        }
    }

    // An element whose content model needs an element, without one: the head gets its title,
    // the body an empty div; any other holds nothing but white space and goes. The root stays.
    void emptied(DOMElement& element) {
        if (localName(element) == u"head") {
            element.appendChild(document_.createElementNS(kXhtmlNamespace, u"title"));
        } else if (localName(element) == u"body") {
            // A page left with nothing to show (its one picture left out) is still a page.
            element.appendChild(document_.createElementNS(kXhtmlNamespace, u"div"));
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
                if (isXhtmlElement(*child, name)) {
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
            if (isXhtmlElement(*child, kThead) || isXhtmlElement(*child, kTfoot) || isXhtmlElement(*child, kTbody)) grouped = true;
        if (!grouped) return;
        DOMElement* head = nullptr;
        DOMElement* foot = nullptr;
        DOMElement* firstBody = nullptr;
        for (DOMElement* child = table.getFirstElementChild(); child;) {
            if (isXhtmlElement(*child, u"tr")) child = static_cast<DOMElement*>(wrapRows(table, child));
            if ((isXhtmlElement(*child, kThead) && head) || (isXhtmlElement(*child, kTfoot) && foot))
                child = static_cast<DOMElement*>(document_.renameNode(child, kXhtmlNamespace, kTbody));
            if (isXhtmlElement(*child, kThead)) head = child;
            if (isXhtmlElement(*child, kTfoot)) foot = child;
            if (isXhtmlElement(*child, kTbody) && !firstBody) firstBody = child;
            child = child->getNextElementSibling();
        }
        if (foot && firstBody && isAfter(*foot, *firstBody)) table.insertBefore(foot, firstBody);
        DOMElement* rows = foot ? foot : firstBody;
        if (head && rows && isAfter(*head, *rows)) table.insertBefore(head, rows);
    }

    // Moves `first` and the rows that follow it (with what lies between them) into a new body.
    DOMNode* wrapRows(DOMElement& table, DOMElement* first) {
        DOMElement* body = document_.createElementNS(kXhtmlNamespace, kTbody);
        table.insertBefore(body, first);
        DOMNode* last = first;
        for (DOMNode* node = first; node && (node->getNodeType() != DOMNode::ELEMENT_NODE || isXhtmlElement(*node, u"tr"));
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
            const XhtmlElementRule* wrapper = grammar_.wrapperFor(rule, {}, nullptr);
            return {wrapper, wrapper != nullptr};
        }
        const std::u16string_view name = localName(node);
        const auto* element = static_cast<const DOMElement*>(&node);
        if (grammar_.child(rule, name, element)) return {nullptr, true};
        const XhtmlElementRule* wrapper = grammar_.wrapperFor(rule, name, element);
        return {wrapper, wrapper != nullptr};
    }

    void fixChildren(DOMElement& element, const XhtmlElementRule& rule) {
        DOMNode* child = element.getFirstChild();
        while (child) {
            DOMNode* next = child->getNextSibling();
            const auto type = child->getNodeType();
            if (type == DOMNode::ELEMENT_NODE && isXhtml(*child)) {
                if (html5_) child = standIn(*static_cast<DOMElement*>(child));
                const std::u16string_view name = localName(*child);
                // A book runs no scripts and sends no forms: an EPUB 3 page, which HTML5 would let
                // keep a form, shows its controls as their text as an EPUB 2 page does.
                const bool form = isFormControl(name) || isFormElement(name);
                const XhtmlElementRule* childRule =
                    html5_ && form ? nullptr : ruleOf(rule, name, *static_cast<DOMElement*>(child));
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

    // The HTML5 element that stands for an XHTML 1.1 element HTML5 has not kept, with the style
    // it gave; the element to go on with.
    DOMElement* standIn(DOMElement& element) {
        const std::u16string_view name = localName(element);
        for (const StandIn& entry : kHtml5StandIns) {
            if (entry.from != name) continue;
            auto* now = static_cast<DOMElement*>(document_.renameNode(&element, kXhtmlNamespace, entry.to));
            if (!entry.style.empty()) styles_.add(*now, entry.to, {std::u16string(entry.style)});
            return now;
        }
        return &element;
    }

    // The rule that puts right a child named `name` of an element with `parent`: the one of its
    // place when it may stand there, else the one it has wherever it stands.
    const XhtmlElementRule* ruleOf(const XhtmlElementRule& parent, std::u16string_view name, const DOMElement& element) const {
        if (const XhtmlElementRule* here = grammar_.child(parent, name, &element)) return here;
        return grammar_.anywhere(name, &element);
    }

    // A form control gives way to the text it shows, in a span with the control's class, id and
    // style (what styles it or hides it, and what links lead to) when it has any; the span or
    // text, to be put right like any other. A control that shows no text and carries none goes.
    DOMNode* showControl(DOMElement& control, const std::u16string& text) {
        static const char16_t* const kept[] = {u"class", u"id", u"style", u"title", u"lang", u"dir"};
        DOMNode* next = control.getNextSibling();
        DOMElement* span = document_.createElementNS(kXhtmlNamespace, u"span");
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
        DOMElement* box = document_.createElementNS(kXhtmlNamespace, name);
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
        DOMElement* box = document_.createElementNS(kXhtmlNamespace, wrapper.name);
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
            const XhtmlElementRule* nodeRule = grammar_.anywhere(localName(node), static_cast<const DOMElement*>(&node));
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
                    const std::u16string kept =
                        attributeRule->kind == XhtmlAttributeKind::Uri ? loadedReference(*valid) : *valid;
                    if (kept != value) attribute->setValue(kept.c_str());
                    continue;
                }
                // What HTML5 keeps of a presentational attribute (a table's border="1") leaves
                // its other values to the style.
                const std::u16string css = html5_ ? cssForAttribute(name, attributeName, value) : std::u16string();
                if (!css.empty() && rule.attribute(kStyle)) hints.push_back(css);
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
            const std::optional<std::u16string> value = requiredValue(element, attribute.name);
            if (!value || !attribute.accepts(*value)) return false;
            element.setAttribute(attribute.name, value->c_str());
        }
        return hasRequiredChoices(rule, element);
    }

    DOMDocument& document_;
    const PageGrammar grammar_;
    const StyleHints styles_;
    const bool html5_;
    // What only the head may hold (title, style, ...): its text would make no sense elsewhere.
    std::unordered_set<std::u16string> headOnly_;
};

class FaultFinder {
public:
    explicit FaultFinder(EpubVersion version) : grammar_(version), html5_(version == EpubVersion::Epub3) {}

    std::string find(const DOMDocument& document) {
        const DOMElement* root = document.getDocumentElement();
        if (!root || !isXhtml(*root) || localName(*root) != u"html") return "the root is no XHTML html element";
        // Each node with the rule of its place (none for what is not an element).
        std::vector<std::pair<const DOMNode*, const XhtmlElementRule*>> pending{{root, grammar_.root(localName(*root))}};
        while (!pending.empty()) {
            const auto [node, rule] = pending.back();
            pending.pop_back();
            const std::string fault = check(*node, rule);
            if (!fault.empty()) return fault;
            for (const DOMNode* child = node->getFirstChild(); child; child = child->getNextSibling()) {
                if (child->getNodeType() != DOMNode::ELEMENT_NODE) {
                    pending.emplace_back(child, nullptr);
                } else if (isXhtml(*child)) {
                    pending.emplace_back(child, grammar_.child(*rule, localName(*child), static_cast<const DOMElement*>(child)));
                }
            }
        }
        return {};
    }

private:
    std::string check(const DOMNode& node, const XhtmlElementRule* rule) {
        if (node.getNodeType() == DOMNode::ENTITY_REFERENCE_NODE) return "entity reference &" + utf8FromXml(node.getNodeName()) + ";";
        if (node.getNodeType() != DOMNode::ELEMENT_NODE) return {};
        const auto& element = static_cast<const DOMElement&>(node);
        const std::string name = utf8FromXml(element.getLocalName());
        if (!rule) return name + ": no element of a page";
        bool hasElement = false;
        bool rowGroups = false;
        bool rows = false;
        int titles = 0;
        for (const DOMNode* child = element.getFirstChild(); child; child = child->getNextSibling()) {
            if (child->getNodeType() == DOMNode::ELEMENT_NODE) {
                hasElement = true;
                rowGroups = rowGroups || isXhtmlElement(*child, kThead) || isXhtmlElement(*child, kTfoot) ||
                            isXhtmlElement(*child, kTbody);
                rows = rows || isXhtmlElement(*child, u"tr");
                if (isXhtmlElement(*child, u"title") && ++titles > 1) return name + ": holds a second title";
                if (isXhtml(*child) && !grammar_.child(*rule, localName(*child), static_cast<const DOMElement*>(child)))
                    return name + ": holds " + utf8FromXml(child->getLocalName());
            } else if (isText(*child) && !rule->text && !isBlank(child->getNodeValue())) {
                return name + ": holds text";
            }
        }
        if (!rule->mayBeEmpty && !hasElement) return name + ": holds no element";
        if (html5_ && isBareCanvas(element)) return name + ": holds nothing to show without a script";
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
        if (!hasRequiredChoices(*rule, element)) return name + ": lacks one of the attributes it needs one of";
        return {};
    }

    const PageGrammar grammar_;
    const bool html5_;
    std::unordered_set<std::u16string> ids_;
};

}  // namespace

void makeValidXhtml(DOMDocument& document, EpubVersion version) {
    intoXhtmlNamespace(document);
    unescapeMadeStyleRules(document);
    PageRepair(document, version).run();
    makeIdsUnique(document);
}

std::string xhtmlValidityFault(const DOMDocument& document, EpubVersion version) {
    return FaultFinder(version).find(document);
}

}  // namespace epub
