#pragma once
// The text of the style rules the markup cleaning makes from style attributes.
#include <xercesc/dom/DOMDocument.hpp>

namespace epub {

// The cleaning copies a style attribute into its rule as the author wrote it, references and
// all ("font-family: &quot;Courier New&quot;"); in the style element that is no CSS. The
// references in those rules become the characters they stand for.
void unescapeMadeStyleRules(xercesc::DOMDocument& document);

}  // namespace epub
