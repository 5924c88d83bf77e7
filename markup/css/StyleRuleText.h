#pragma once
// The text of the style rules the markup cleaning makes from style attributes.
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include <xercesc/dom/DOMDocument.hpp>

namespace epub {

// The cleaning copies a style attribute into its rule as the author wrote it, references and
// all ("font-family: &quot;Courier New&quot;"); in the style element that is no CSS. The
// references in those rules become the characters they stand for.
void unescapeMadeStyleRules(xercesc::DOMDocument& document);

// One declaration of a list: its property in ASCII lower case, and its text as written, from
// the property to the end of the value ("margin-left: 3px").
struct StyleDeclaration {
    std::u16string property;
    std::u16string text;
};

// The declarations of a list ("color: red; margin: 0"), in order; a ";" inside a string, a
// comment, a url() or brackets ends none, and what is no "property: value" is passed over.
std::vector<StyleDeclaration> declarationsOf(std::u16string_view declarations);

// The properties that CSS declarations set.
std::unordered_set<std::u16string> propertiesOf(std::u16string_view declarations);

// The properties each of those rules sets, by its selector ("p.sec1" -> {"font-family", ...}).
using MadeRuleProperties = std::unordered_map<std::u16string, std::unordered_set<std::u16string>>;
MadeRuleProperties madeRuleProperties(const xercesc::DOMDocument& document);

}  // namespace epub
