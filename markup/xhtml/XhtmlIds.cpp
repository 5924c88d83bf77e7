// Unique, valid ids for a page, with the page's own links following them.
#include "markup/xhtml/XhtmlIds.h"

#include <xercesc/dom/DOMElement.hpp>

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "markup/xhtml/XhtmlElementTable.h"
#include "markup/xml/DocumentElements.h"
#include "markup/xml/XmlLibrary.h"
#include "markup/xml/XmlNameChars.h"
#include "platform/Decimal.h"
#include "platform/Strings.h"
#include "platform/PercentDecoding.h"

using namespace xercesc;

namespace epub {

namespace {

const char16_t kId[] = u"id";
const char16_t kHref[] = u"href";
// What a name gets in front when it starts with a character that no name may start with.
const std::u16string kIdPrefix = u"id_";

// The id made of the characters of `id` that a name may hold, the others as "_".
std::u16string validIdFrom(const std::u16string& id) {
    std::u16string out;
    for (char16_t c : id) out += isPortableNameChar(c) ? c : u'_';
    if (out.empty() || !isPortableNameStartChar(out.front())) out.insert(0, kIdPrefix);
    return out;
}

std::vector<DOMElement*> elementsInOrder(DOMDocument& document) {
    std::vector<DOMElement*> elements;
    DOMElement* element = document.getDocumentElement();
    while (element) {
        elements.push_back(element);
        if (DOMElement* child = element->getFirstElementChild()) {
            element = child;
            continue;
        }
        while (element && !element->getNextElementSibling()) {
            DOMNode* parent = element->getParentNode();
            element = parent && parent->getNodeType() == DOMNode::ELEMENT_NODE ? static_cast<DOMElement*>(parent) : nullptr;
        }
        if (element) element = element->getNextElementSibling();
    }
    return elements;
}

class IdRenaming {
public:
    explicit IdRenaming(const std::vector<DOMElement*>& elements) {
        std::vector<DOMElement*> renamed;
        for (DOMElement* element : elements) {
            if (!element->hasAttribute(kId)) continue;
            const std::u16string id = fromXml(element->getAttribute(kId));
            if (isValidXhtmlId(id) && kept_.insert(id).second) {
                original_.insert(id);
                continue;
            }
            renamed.push_back(element);
        }
        for (DOMElement* element : renamed) {
            const std::u16string old = fromXml(element->getAttribute(kId));
            const std::u16string base = validIdFrom(old);
            std::u16string id = base;
            if (kept_.count(id)) {
                // Each name counts on from where it stopped: thousands of repeats of one id
                // would otherwise try every number taken before them, each time.
                unsigned long long& next = nextNumber_.try_emplace(base, 2).first->second;
                do id = base + u"_" + platform::wideDecimal(next++);
                while (kept_.count(id));
            }
            kept_.insert(id);
            if (!original_.count(old)) newNames_.emplace(old, id);
            element->setAttribute(kId, id.c_str());
        }
    }

    // The id a reference to `name` now names; empty when no element has it.
    std::u16string target(const std::u16string& name) const {
        if (original_.count(name)) return name;
        const auto found = newNames_.find(name);
        return found == newNames_.end() ? std::u16string() : found->second;
    }

    bool changed() const { return !newNames_.empty(); }
    RenamedIds release() { return std::move(newNames_); }

private:
    std::unordered_set<std::u16string> kept_;      // every id the page now has
    std::unordered_set<std::u16string> original_;  // the ids that stayed as they were
    // Old id -> the new id of the first element that had it (emplace keeps the first).
    RenamedIds newNames_;
    // Base name -> the number its next repeat is tried with.
    std::unordered_map<std::u16string, unsigned long long> nextNumber_;
};

void followLink(DOMElement& element, const IdRenaming& ids) {
    const std::u16string href = fromXml(element.getAttribute(kHref));
    if (href.size() < 2 || href.front() != u'#') return;
    const std::u16string fragment = href.substr(1);
    std::u16string target = ids.target(fragment);
    if (target.empty()) target = ids.target(platform::fromUtf8(platform::percentDecoded(platform::toUtf8(fragment))));
    if (!target.empty() && target != fragment) element.setAttribute(kHref, (u"#" + target).c_str());
}

// The id references an element may carry: those of XHTML 1.1 (headers, for) and, for a page of
// an EPUB 3 book, those of HTML5 (aria-labelledby, aria-controls, ...), which an EPUB 2 page
// loses anyway.
std::vector<const XhtmlAttributeRule*> findReferenceAttributes(const std::u16string& name) {
    std::vector<const XhtmlAttributeRule*> found;
    auto add = [&](const XhtmlElementRule& rule) {
        for (std::size_t i = 0; i < rule.attributeCount; ++i) {
            const XhtmlAttributeRule& attribute = rule.attributes[i];
            if (attribute.kind != XhtmlAttributeKind::IdRef && attribute.kind != XhtmlAttributeKind::IdRefs) continue;
            bool known = false;
            for (const XhtmlAttributeRule* other : found) known = known || std::u16string_view(other->name) == attribute.name;
            if (!known) found.push_back(&attribute);
        }
    };
    if (const XhtmlElementRule* rule = xhtmlElementRule(name)) add(*rule);
    const auto [first, last] = html5ElementRules(name);
    for (const XhtmlElementRule* rule = first; rule != last; ++rule) add(*rule);
    return found;
}

// findReferenceAttributes walks every rule of the element, attribute by attribute: once per name
// and thread, not once per element of every page. Only the names the tables know are kept, so
// that a page of made-up names cannot grow what is kept.
const std::vector<const XhtmlAttributeRule*>& referenceAttributes(const std::u16string& name) {
    static const std::vector<const XhtmlAttributeRule*> none;
    thread_local std::unordered_map<std::u16string, std::vector<const XhtmlAttributeRule*>> known;
    const auto found = known.find(name);
    if (found != known.end()) return found->second;
    const auto [first, last] = html5ElementRules(name);
    if (!xhtmlElementRule(name) && first == last) return none;
    return known.emplace(name, findReferenceAttributes(name)).first->second;
}

void followReferences(DOMElement& element, const IdRenaming& ids) {
    for (const XhtmlAttributeRule* rule : referenceAttributes(fromXml(element.getLocalName()))) {
        const XhtmlAttributeRule& attribute = *rule;
        if (!element.hasAttribute(attribute.name)) continue;
        std::u16string value;
        for (const std::u16string& name : attributeTokens(fromXml(element.getAttribute(attribute.name)))) {
            const std::u16string target = ids.target(name);
            if (target.empty()) continue;
            if (!value.empty()) value += u' ';
            value += target;
            if (attribute.kind == XhtmlAttributeKind::IdRef) break;
        }
        if (value.empty()) {
            element.removeAttribute(attribute.name);
        } else {
            element.setAttribute(attribute.name, value.c_str());
        }
    }
}

}  // namespace

bool isValidXhtmlId(const std::u16string& id) {
    if (id.empty() || !isPortableNameStartChar(id.front())) return false;
    for (char16_t c : id)
        if (!isPortableNameChar(c)) return false;
    return true;
}

RenamedIds makeIdsUnique(DOMDocument& document) {
    const std::vector<DOMElement*> elements = elementsInOrder(document);
    IdRenaming ids(elements);
    for (DOMElement* element : elements) {
        if (ids.changed() && element->hasAttribute(kHref)) followLink(*element, ids);
        followReferences(*element, ids);
    }
    return ids.release();
}

}  // namespace epub
