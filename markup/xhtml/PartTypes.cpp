// What the parts of a page are, said as an EPUB 3 page says it: epub:type.
#include "markup/xhtml/PartTypes.h"

#include <xercesc/dom/DOMElement.hpp>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "markup/xml/DocumentElements.h"
#include "markup/xml/XmlLibrary.h"

using namespace xercesc;

namespace epub {

namespace {

const char16_t kOpsNamespace[] = u"http://www.idpf.org/2007/ops";
const char16_t kXmlnsNamespace[] = u"http://www.w3.org/2000/xmlns/";
const char16_t kEpubType[] = u"epub:type";
const char16_t kRole[] = u"role";
// The digital publishing roles are the terms of EPUB's structural semantics behind this prefix.
const std::u16string_view kPublishingRole = u"doc-";
// The one role whose term is spelt otherwise.
const std::u16string_view kPageListRole = u"pagelist";
const char16_t kPageListTerm[] = u"page-list";
// The classes documentation generators give their links to footnotes (DocBook, Python-Markdown
// and pandoc, docutils); their links back ("footnote-backref") are no such links.
const std::u16string_view kFootnoteLinkClasses[] = {u"footnote", u"footnote-ref", u"footnote-reference"};

bool hasType(const DOMElement& element) { return element.hasAttributeNS(kOpsNamespace, u"type"); }

bool hasTypeBelow(const std::vector<DOMElement*>& elements) {
    for (const DOMElement* element : elements)
        if (hasType(*element)) return true;
    return false;
}

void setType(DOMElement& element, const std::u16string& terms) {
    element.setAttributeNS(kOpsNamespace, kEpubType, terms.c_str());
}

// The terms the element's publishing roles stand for, separated by spaces; empty for none.
std::u16string termsOfRoles(const DOMElement& element) {
    std::u16string terms;
    for (const std::u16string& role : attributeTokens(fromXml(element.getAttribute(kRole)))) {
        if (role.compare(0, kPublishingRole.size(), kPublishingRole) != 0 || role.size() == kPublishingRole.size()) continue;
        const std::u16string term = role.substr(kPublishingRole.size());
        if (!terms.empty()) terms += u' ';
        terms += term == kPageListRole ? std::u16string(kPageListTerm) : term;
    }
    return terms;
}

bool hasFootnoteClass(const DOMElement& element) {
    for (const std::u16string& name : attributeTokens(fromXml(element.getAttribute(u"class"))))
        for (std::u16string_view footnote : kFootnoteLinkClasses)
            if (name == footnote) return true;
    return false;
}

void markNote(DOMElement& element, const char16_t* term, const char16_t* role) {
    if (hasType(element)) return;
    setType(element, term);
    if (!element.hasAttribute(kRole)) element.setAttribute(kRole, role);
}

}  // namespace

void markPartTypes(DOMDocument& page, EpubVersion version) {
    if (version != EpubVersion::Epub3 || !page.getDocumentElement()) return;
    const std::vector<DOMElement*> elements = elementsBelow(page.getDocumentElement());
    std::unordered_map<std::u16string, DOMElement*> byId;
    for (DOMElement* element : elements) {
        if (!isXhtml(*element)) continue;
        if (element->hasAttribute(u"id")) byId.emplace(fromXml(element->getAttribute(u"id")), element);
        if (hasType(*element)) continue;
        const std::u16string terms = termsOfRoles(*element);
        if (!terms.empty()) setType(*element, terms);
    }
    for (DOMElement* element : elements) {
        if (!isXhtmlElement(*element, u"a") || !hasFootnoteClass(*element)) continue;
        const std::u16string href = fromXml(element->getAttribute(u"href"));
        if (href.size() < 2 || href.front() != u'#') continue;
        const auto target = byId.find(href.substr(1));
        if (target == byId.end() || target->second == element) continue;
        markNote(*element, u"noteref", u"doc-noteref");
        markNote(*target->second, u"footnote", u"doc-footnote");
    }
    // The prefix is declared once, on the root, rather than on each element that uses it.
    if (hasTypeBelow(elements))
        page.getDocumentElement()->setAttributeNS(kXmlnsNamespace, u"xmlns:epub", kOpsNamespace);
}

}  // namespace epub
