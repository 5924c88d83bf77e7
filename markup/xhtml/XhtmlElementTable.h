#pragma once
// What a page may hold: the XHTML 1.1 elements of an EPUB 2 page and the HTML5 elements of an
// EPUB 3 page, with their content and attributes.
#include <cstddef>
#include <string_view>
#include <utility>

namespace epub {

// What an attribute's value must be: any text, an id, one or more references to ids, one or more
// name tokens, a language tag (RFC 3066), or a URI.
enum class XhtmlAttributeKind { Text, Id, IdRef, IdRefs, NameToken, NameTokens, Language, Uri, NonNegativeInteger };

struct XhtmlAttributeRule {
    const char16_t* name;
    // The values an enumerated attribute may take, null-terminated; null when any text will do.
    const char16_t* const* values;
    XhtmlAttributeKind kind;
    bool required;

    bool accepts(std::u16string_view value) const;
};

struct XhtmlElementRule {
    const char16_t* name;
    bool text;        // text may stand among its children
    bool mayBeEmpty;  // its content model is met without any child element
    const char16_t* const* children;  // the elements it may hold, null-terminated
    const XhtmlAttributeRule* attributes;
    std::size_t attributeCount;
    // The rules of the children, one for each entry of `children`, where what an element holds
    // depends on where it stands (an HTML5 a among text holds text, one among blocks holds
    // blocks); null where each name has one rule (XHTML 1.1).
    const XhtmlElementRule* const* childRules = nullptr;
    // Sets of attributes of which the element must carry one each (null-terminated lists of
    // null-terminated lists of names): null where every required attribute is required alone.
    const char16_t* const* const* requiredChoices = nullptr;

    bool allows(std::u16string_view child) const;
    // The rule of the named attribute, or null when the element may not carry it.
    const XhtmlAttributeRule* attribute(std::u16string_view attributeName) const;
};

// The rule of the named element (local name, XHTML namespace), or null when a page may not hold it.
const XhtmlElementRule* xhtmlElementRule(std::u16string_view name);

// The rule of the html element of an HTML5 page, from which the rules of its descendants follow
// (childRules): Html5ElementTable.cpp, generated from epubcheck's schema of EPUB 3 pages.
const XhtmlElementRule* html5RootRule();
// The rules of the HTML5 elements of this name, in the table's order: several where the element
// holds different content in different places; an empty range when a page may not hold it.
std::pair<const XhtmlElementRule*, const XhtmlElementRule*> html5ElementRules(std::u16string_view name);

}  // namespace epub
