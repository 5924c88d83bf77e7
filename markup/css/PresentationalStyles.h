#pragma once
// The CSS declarations that stand for the presentational attributes XHTML 1.1 no longer has.
#include <string>
#include <string_view>

namespace epub {

// The declarations ("width: 50px", ...) with the effect of attribute `name` = `value` on element
// `element` (local names, lower case); empty when it has no CSS equivalent or its value means
// nothing, so that the attribute is simply dropped.
std::u16string cssForAttribute(std::u16string_view element, std::u16string_view name, std::u16string_view value);

}  // namespace epub
