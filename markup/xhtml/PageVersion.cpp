// What a saved page becomes in a book of each version of EPUB: the one place where the book's
// version decides the markup of its pages.
#include "markup/xhtml/PageVersion.h"

#include <xercesc/dom/DOMAttr.hpp>
#include <xercesc/dom/DOMDocumentType.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNamedNodeMap.hpp>

#include <string>
#include <string_view>
#include <vector>

#include "markup/css/PresentationalStyles.h"
#include "markup/css/StyleHints.h"
#include "markup/xhtml/MathFallback.h"
#include "markup/xml/DocumentElements.h"
#include "markup/xml/XmlLibrary.h"
#include "platform/Strings.h"

using namespace xercesc;

namespace epub {

namespace {

// The presentational attributes of XHTML 1.1 that HTML5 has not kept, on `element` (empty for
// every element): a declaration of style takes their place where CSS has one.
struct Obsolete {
    std::u16string_view element;
    std::u16string_view attribute;
};
const Obsolete kPresentational[] = {
    {u"", u"align"},           {u"", u"valign"},       {u"table", u"width"},   {u"col", u"width"},
    {u"colgroup", u"width"},   {u"table", u"border"},
};
// The other attributes of XHTML 1.1 that HTML5 has not kept; they go.
const Obsolete kDropped[] = {
    {u"", u"char"},           {u"", u"charoff"},       {u"table", u"summary"},   {u"table", u"cellpadding"},
    {u"table", u"cellspacing"}, {u"table", u"frame"},  {u"table", u"rules"},     {u"td", u"abbr"},
    {u"th", u"abbr"},         {u"td", u"axis"},        {u"th", u"axis"},         {u"td", u"scope"},
    {u"a", u"charset"},       {u"a", u"coords"},       {u"a", u"shape"},         {u"a", u"rev"},
    {u"a", u"name"},          {u"link", u"charset"},   {u"link", u"rev"},        {u"img", u"longdesc"},
    {u"img", u"name"},        {u"head", u"profile"},   {u"meta", u"scheme"},     {u"area", u"nohref"},
    {u"object", u"archive"},  {u"object", u"classid"}, {u"object", u"codebase"}, {u"object", u"codetype"},
    {u"object", u"declare"},  {u"object", u"standby"}, {u"param", u"type"},      {u"param", u"valuetype"},
    {u"html", u"version"},
};

// What HTML5 lets a meta element say through http-equiv (in any letter case).
const std::u16string_view kHttpEquiv[] = {u"content-type", u"default-style", u"refresh", u"x-ua-compatible",
                                          u"content-security-policy"};

template <std::size_t N>
bool listed(const Obsolete (&table)[N], std::u16string_view element, std::u16string_view attribute) {
    for (const Obsolete& entry : table)
        if (entry.attribute == attribute && (entry.element.empty() || entry.element == element)) return true;
    return false;
}

bool isKnownMeta(const DOMElement& meta) {
    for (const char16_t* name : {u"name", u"charset", u"itemprop", u"property"})
        if (meta.hasAttribute(name)) return true;
    if (!meta.hasAttribute(u"http-equiv")) return false;
    const std::u16string equiv = platform::asciiLower(fromXml(meta.getAttribute(u"http-equiv")));
    for (std::u16string_view known : kHttpEquiv)
        if (equiv == known) return true;
    return false;
}

void removeElement(DOMElement& element) { element.getParentNode()->removeChild(&element)->release(); }

void unwrap(DOMElement& element) {
    DOMNode* parent = element.getParentNode();
    while (DOMNode* child = element.getFirstChild()) parent->insertBefore(child, &element);
    removeElement(element);
}

void fixAttributes(DOMElement& element, std::u16string_view name, const StyleHints& styles) {
    std::vector<std::u16string> hints;
    std::vector<std::u16string> gone;
    DOMNamedNodeMap* map = element.getAttributes();
    for (XMLSize_t i = 0; map && i < map->getLength(); ++i) {
        const auto* attribute = static_cast<const DOMAttr*>(map->item(i));
        if (attribute->getNamespaceURI() && *attribute->getNamespaceURI()) continue;
        const std::u16string attributeName(attribute->getName());
        const std::u16string value(attribute->getValue() ? attribute->getValue() : u"");
        // A table may say it has a border as HTML5 still lets it.
        if (name == u"table" && attributeName == u"border" && (value == u"1" || value.empty())) continue;
        if (listed(kPresentational, name, attributeName)) {
            const std::u16string css = cssForAttribute(name, attributeName, value);
            if (!css.empty()) hints.push_back(css);
            gone.push_back(attributeName);
        } else if (listed(kDropped, name, attributeName)) {
            gone.push_back(attributeName);
        } else if (attributeName == u"usemap" && (value.size() < 2 || value.front() != u'#')) {
            gone.push_back(attributeName);
        }
    }
    for (const std::u16string& attribute : gone) element.removeAttribute(attribute.c_str());
    if (!hints.empty()) styles.add(element, name, hints);
}

void intoHtml5Elements(DOMDocument& page) {
    const StyleHints styles(page);
    for (DOMElement* element : elementsBelow(page.getDocumentElement())) {
        if (!isXhtml(*element)) continue;
        const std::u16string name = localNameOf(*element);
        if (name == u"meta" && !isKnownMeta(*element)) {
            removeElement(*element);
            continue;
        }
        // A meta element says one thing in HTML5: a named property, or else what http-equiv says.
        if (name == u"meta" && element->hasAttribute(u"name")) element->removeAttribute(u"http-equiv");
        if (name == u"area" && !element->hasAttribute(u"href")) {
            removeElement(*element);
            continue;
        }
        fixAttributes(*element, name, styles);
        if (name == u"map" && !element->hasAttribute(u"name") && element->hasAttribute(u"id")) {
            element->setAttribute(u"name", fromXml(element->getAttribute(u"id")).c_str());
        } else if (name == u"param" && !element->hasAttribute(u"value")) {
            element->setAttribute(u"value", u"");
        } else if (name == u"object" && !element->hasAttribute(u"data") && !element->hasAttribute(u"type")) {
            unwrap(*element);
        }
    }
}

// The document type of an HTML5 page in place of XHTML 1.1's, before the root.
void html5DocumentType(DOMDocument& page) {
    if (DOMDocumentType* old = page.getDoctype()) page.removeChild(old)->release();
    page.insertBefore(page.createDocumentType(u"html"), page.getDocumentElement());
}

}  // namespace

void formPageFor(DOMDocument& page, EpubVersion version) {
    carryMath(page, version);
    if (version == EpubVersion::Epub2) return;
    if (!page.getDocumentElement()) return;
    intoHtml5Elements(page);
    html5DocumentType(page);
}

}  // namespace epub
