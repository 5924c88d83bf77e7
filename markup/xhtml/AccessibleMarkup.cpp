// What a valid page still lacks for assistive technology, mended: its language, access keys
// used once, headings of a level, definition lists whose terms have descriptions.
#include "markup/xhtml/AccessibleMarkup.h"

#include <set>
#include <string_view>
#include <xercesc/dom/DOMElement.hpp>

#include "markup/xml/DocumentElements.h"
#include "markup/xml/XmlLibrary.h"
#include "platform/Strings.h"

using namespace xercesc;

namespace epub {

namespace {

const char16_t kXmlNamespace[] = u"http://www.w3.org/XML/1998/namespace";

void declareLanguage(DOMElement& root, const std::u16string& fallback) {
    std::u16string language = fromXml(root.getAttribute(u"xml:lang"));
    if (language.empty()) language = fromXml(root.getAttribute(u"lang"));
    if (language.empty()) language = fallback;
    if (language.empty()) return;
    if (root.hasAttribute(u"xml:lang"))
        root.setAttribute(u"xml:lang", language.c_str());
    else
        root.setAttributeNS(kXmlNamespace, u"xml:lang", language.c_str());
    root.setAttribute(u"lang", language.c_str());
}

bool isHeading(std::u16string_view name) {
    return name.size() == 2 && name[0] == u'h' && name[1] >= u'1' && name[1] <= u'6';
}

std::u16string shownText(const DOMElement& element) {
    const XMLCh* text = element.getTextContent();
    return platform::collapsedWhiteSpace(text ? std::u16string_view(text) : std::u16string_view());
}

// A screen reader announces a page by its title: one that says nothing takes the text of the
// page's first heading, else the book's title.
void nameUntitledPage(const std::vector<DOMElement*>& elements, const std::u16string& fallbackTitle) {
    DOMElement* title = nullptr;
    std::u16string heading;
    for (DOMElement* element : elements) {
        if (!isXhtml(*element)) continue;
        const std::u16string name = localNameOf(*element);
        if (name == u"title" && !title) title = element;
        if (isHeading(name) && heading.empty()) heading = shownText(*element);
    }
    if (!title || !shownText(*title).empty()) return;
    const std::u16string& name = heading.empty() ? fallbackTitle : heading;
    if (!name.empty()) title->setTextContent(name.c_str());
}

void dropRepeatedAccessKeys(const std::vector<DOMElement*>& elements) {
    std::set<std::u16string> used;
    for (DOMElement* element : elements) {
        const std::u16string key = platform::asciiUpper(fromXml(element->getAttribute(u"accesskey")));
        if (key.empty()) continue;
        if (!used.insert(key).second) element->removeAttribute(u"accesskey");
    }
}

// ARIA gives an element with the role heading and no level the level 2; checkers that read
// ARIA 1.1, where the level is required, find it missing (a heading for no level), so it is
// written out. The first of the element's roles is the one a reader takes.
const char16_t kHeadingRole[] = u"heading";
const char16_t kImplicitHeadingLevel[] = u"2";

void giveHeadingRolesLevels(const std::vector<DOMElement*>& elements) {
    for (DOMElement* element : elements) {
        if (element->hasAttribute(u"aria-level")) continue;
        const std::vector<std::u16string> roles = attributeTokens(fromXml(element->getAttribute(u"role")));
        if (!roles.empty() && roles.front() == kHeadingRole) element->setAttribute(u"aria-level", kImplicitHeadingLevel);
    }
}

void giveTermsDescriptions(DOMDocument& page, DOMElement& list) {
    DOMElement* first = nullptr;
    DOMElement* last = nullptr;
    for (DOMElement* child = list.getFirstElementChild(); child; child = child->getNextElementSibling()) {
        if (!isXhtmlElement(*child, u"dt") && !isXhtmlElement(*child, u"dd")) continue;
        if (!first) first = child;
        last = child;
    }
    if (!first) return;
    if (isXhtmlElement(*first, u"dd")) list.insertBefore(page.createElementNS(kXhtmlNamespace, u"dt"), first);
    if (isXhtmlElement(*last, u"dt")) list.insertBefore(page.createElementNS(kXhtmlNamespace, u"dd"), last->getNextSibling());
}

}  // namespace

void makeAccessible(DOMDocument& page, const std::u16string& fallbackLanguage, const std::u16string& fallbackTitle) {
    DOMElement* root = page.getDocumentElement();
    if (!root) return;
    if (isXhtmlElement(*root, u"html")) declareLanguage(*root, fallbackLanguage);
    const std::vector<DOMElement*> elements = elementsBelow(root);
    nameUntitledPage(elements, fallbackTitle);
    dropRepeatedAccessKeys(elements);
    giveHeadingRolesLevels(elements);
    for (DOMElement* element : elements)
        if (isXhtmlElement(*element, u"dl")) giveTermsDescriptions(page, *element);
}

}  // namespace epub
