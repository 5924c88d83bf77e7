#pragma once
// The text of the style rules the markup cleaning makes from style attributes.
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <xercesc/dom/DOMDocument.hpp>

namespace epub {

// The cleaning copies a style attribute into its rule as the author wrote it, references and
// all ("font-family: &quot;Courier New&quot;"); in the style element that is no CSS. The
// references in those rules become the characters they stand for.
void unescapeMadeStyleRules(xercesc::DOMDocument& document);

// The properties that CSS declarations ("color: red; margin: 0") set.
std::unordered_set<std::u16string> propertiesOf(std::u16string_view declarations);

// The properties each of those rules sets, by its selector ("p.sec1" -> {"font-family", ...}).
using MadeRuleProperties = std::unordered_map<std::u16string, std::unordered_set<std::u16string>>;
MadeRuleProperties madeRuleProperties(const xercesc::DOMDocument& document);

}  // namespace epub
