#pragma once
// What an EPUB 2 page may hold: the XHTML 1.1 elements with their content and attributes.
#include <cstddef>
#include <string_view>

namespace epub {

// What an attribute's value must be: any text, an id, one or more references to ids, one or more
// name tokens, a language tag (RFC 3066), or a URI.
enum class XhtmlAttributeKind { Text, Id, IdRef, IdRefs, NameToken, NameTokens, Language, Uri };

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

    bool allows(std::u16string_view child) const;
    // The rule of the named attribute, or null when the element may not carry it.
    const XhtmlAttributeRule* attribute(std::u16string_view attributeName) const;
};

// The rule of the named element (local name, XHTML namespace), or null when a page may not hold it.
const XhtmlElementRule* xhtmlElementRule(std::u16string_view name);

}  // namespace epub
