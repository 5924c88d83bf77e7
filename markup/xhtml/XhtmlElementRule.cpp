// What a rule of the tables of what a page may hold allows: children, attributes and values.
#include "markup/xhtml/XhtmlElementTable.h"

namespace epub {

bool XhtmlElementRule::allows(std::u16string_view child) const {
    for (const char16_t* const* c = children; *c; ++c)
        if (*c == child) return true;
    return false;
}

const XhtmlAttributeRule* XhtmlElementRule::attribute(std::u16string_view attributeName) const {
    for (std::size_t i = 0; i < attributeCount; ++i)
        if (attributes[i].name == attributeName) return &attributes[i];
    return nullptr;
}

bool XhtmlAttributeRule::accepts(std::u16string_view value) const {
    if (!values) return true;
    for (const char16_t* const* v = values; *v; ++v)
        if (*v == value) return true;
    return false;
}

}  // namespace epub
