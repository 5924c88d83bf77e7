// The accessibility metadata of a book as EPUB 2 packages carry it (schema.org properties in
// meta elements): derived from what the book holds, overridden or extended by the script.
#include "package/BookAccessibility.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNode.hpp>

#include "book/epubBook.h"
#include "book/epubHtmlResource.h"
#include "book/epubResource.h"
#include "core/ImageContent.h"
#include "markup/xml/DocumentElements.h"
#include "platform/Decimal.h"
#include "platform/Strings.h"

using namespace xercesc;

namespace epub {

namespace {

const std::u16string_view kSchemaPrefix = u"schema:";

// How the script's values of a property meet the book's own.
enum class Merge {
    Add,      // both, the book's first: what the book holds stays true
    Replace,  // the script's, when it set any: it knows what the book cannot tell
};

struct Property {
    const char16_t* name;
    Merge merge;
};

// In the order they are written. The last ones the book cannot tell; only the script sets them.
const Property kProperties[] = {
    {u"schema:accessMode", Merge::Add},
    {u"schema:accessModeSufficient", Merge::Replace},
    {u"schema:accessibilityFeature", Merge::Add},
    {u"schema:accessibilityHazard", Merge::Replace},
    {u"schema:accessibilitySummary", Merge::Replace},
    {u"schema:accessibilityAPI", Merge::Replace},
    {u"schema:accessibilityControl", Merge::Replace},
    {u"a11y:certifiedBy", Merge::Replace},
    {u"a11y:certifierCredential", Merge::Replace},
    {u"a11y:certifierReport", Merge::Replace},
    {u"dcterms:conformsTo", Merge::Replace},
};

bool isBlank(const XMLCh* text) {
    for (; text && *text; ++text)
        if (*text != u' ' && *text != u'\t' && *text != u'\n' && *text != u'\r' && *text != 0xA0) return false;
    return true;
}

// What the pages and pictures of a book hold.
struct Holdings {
    bool pages = false;
    bool text = false;
    bool headings = false;
    std::size_t pictures = 0;
    std::size_t withoutAlternative = 0;
    std::size_t animated = 0;
};

bool isHeading(std::u16string_view name) {
    return name.size() == 2 && name[0] == u'h' && name[1] >= u'1' && name[1] <= u'6';
}

// Whether the element has a title child, the text alternative of an inline SVG picture.
bool hasTitleChild(const DOMElement& element) {
    for (const DOMElement* child = element.getFirstElementChild(); child; child = child->getNextElementSibling())
        if (localNameOf(*child) == u"title" && !isBlank(child->getTextContent())) return true;
    return false;
}

void readPage(const DOMDocument& document, Holdings& holdings) {
    const DOMElement* root = document.getDocumentElement();
    if (!root) return;
    const DOMElement* body = nullptr;
    for (const DOMElement* child = root->getFirstElementChild(); child && !body; child = child->getNextElementSibling())
        if (localNameOf(*child) == u"body") body = child;
    if (!body) return;
    for (DOMElement* element : elementsBelow(const_cast<DOMElement*>(body))) {
        const std::u16string name = localNameOf(*element);
        if (isHeading(name)) holdings.headings = true;
        if (name == u"img" || name == u"svg") {
            ++holdings.pictures;
            const bool described = name == u"img" ? !isBlank(element->getAttribute(u"alt")) : hasTitleChild(*element);
            if (!described) ++holdings.withoutAlternative;
        }
        if (name == u"script" || name == u"style" || name == u"svg") continue;
        for (const DOMNode* child = element->getFirstChild(); child && !holdings.text; child = child->getNextSibling())
            if (child->getNodeType() == DOMNode::TEXT_NODE || child->getNodeType() == DOMNode::CDATA_SECTION_NODE)
                holdings.text = !isBlank(child->getNodeValue());
    }
}

Holdings holdingsOf(const epubBook& book) {
    Holdings holdings;
    const auto pages = book.folder().pages(true);
    for (const auto& page : *pages) {
        holdings.pages = true;
        if (const DOMDocument* document = page->document()) readPage(*document, holdings);
    }
    const auto resources = book.folder().allResources();
    for (const auto& resource : *resources)
        if (resource->kind() == ResourceKind::Image && isAnimatedImage(resource->fullPath())) ++holdings.animated;
    return holdings;
}

std::u16string count(std::size_t number, const char16_t* one, const char16_t* many) {
    return platform::wideDecimal(number) + u" " + (number == 1 ? one : many);
}

// A few plain sentences on what the book offers and where it falls short.
std::u16string summaryOf(const Holdings& holdings) {
    std::u16string text;
    if (holdings.pages) {
        text += holdings.headings ? u"A table of contents and headings lead through the text."
                                  : u"A table of contents leads to every page.";
    }
    if (holdings.pictures == 0) {
        if (holdings.text) text += u" Its pages show no pictures.";
    } else if (holdings.withoutAlternative == 0) {
        text += holdings.pictures == 1 ? u" The picture on its pages has a text alternative."
                                       : u" Each of the " + platform::wideDecimal(holdings.pictures) +
                                             u" pictures on its pages has a text alternative.";
    } else {
        text += u" " + count(holdings.withoutAlternative, u"picture", u"pictures") + u" of the " +
                platform::wideDecimal(holdings.pictures) + u" on its pages " +
                (holdings.withoutAlternative == 1 ? u"has" : u"have") + u" no text alternative.";
    }
    text += holdings.animated ? u" " + count(holdings.animated, u"picture is", u"pictures are") + u" animated."
                              : u" Nothing in it flashes, moves or makes a sound.";
    if (!text.empty() && text.front() == u' ') text.erase(0, 1);
    return text;
}

// The book's own values of each derived property, in the order of kProperties.
std::vector<std::vector<std::u16string>> derivedValues(const Holdings& holdings) {
    const bool pictures = holdings.pictures > 0;
    const bool described = holdings.withoutAlternative == 0;
    std::vector<std::u16string> modes, sufficient, features, hazards;
    if (holdings.text || !pictures) modes.push_back(u"textual");
    if (pictures) modes.push_back(u"visual");
    if (holdings.text && pictures) sufficient.push_back(u"textual,visual");
    if (described && (holdings.text || pictures)) sufficient.push_back(u"textual");
    if (pictures && !holdings.text) sufficient.push_back(u"visual");
    if (sufficient.empty()) sufficient.push_back(u"textual");
    if (holdings.pages) features.push_back(u"tableOfContents");
    if (holdings.headings) features.push_back(u"structuralNavigation");
    if (pictures && described) features.push_back(u"alternativeText");
    if (features.empty()) features.push_back(u"none");
    // The book can hold no sound, video or script; only an animated picture may flash.
    if (holdings.animated)
        hazards = {u"unknownFlashingHazard", u"unknownMotionSimulationHazard", u"noSoundHazard"};
    else
        hazards = {u"none"};
    return {modes, sufficient, features, hazards, {summaryOf(holdings)}};
}

void addOnce(std::vector<std::u16string>& values, const std::u16string& value) {
    if (std::find(values.begin(), values.end(), value) == values.end()) values.push_back(value);
}

}  // namespace

BookAccessibility::BookAccessibility(const epubBook& book) {
    const auto derived = derivedValues(holdingsOf(book));
    for (std::size_t i = 0; i < std::size(kProperties); ++i) {
        const Property& property = kProperties[i];
        std::vector<std::u16string> set;
        for (const auto& entry : book.metadata())
            if (propertyOfKey(entry.first) == property.name)
                for (const auto& value : entry.second)
                    if (!value.empty()) addOnce(set, value);
        std::vector<std::u16string> values = i < derived.size() ? derived[i] : std::vector<std::u16string>();
        if (!set.empty() && property.merge == Merge::Replace) values.clear();
        // "none" says the book has no feature at all: not so once the script names one.
        if (!set.empty() && values.size() == 1 && values.front() == u"none") values.clear();
        for (const auto& value : set) addOnce(values, value);
        for (const auto& value : values) entries_.push_back({property.name, value});
    }
}

std::vector<BookAccessibility::Entry> BookAccessibility::entries() const { return entries_; }

std::u16string BookAccessibility::propertyOfKey(const std::u16string& key) {
    const std::u16string lower = platform::asciiLower(key);
    for (const Property& property : kProperties) {
        const std::u16string name = platform::asciiLower(property.name);
        if (lower == name) return property.name;
        if (name.compare(0, kSchemaPrefix.size(), kSchemaPrefix) == 0 && lower == name.substr(kSchemaPrefix.size()))
            return property.name;
    }
    return {};
}

}  // namespace epub
