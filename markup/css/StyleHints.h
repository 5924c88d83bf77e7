#pragma once
// The declarations that stand for presentational attributes, put into an element's style where
// the author's own style does not override them.
#include <string>
#include <string_view>
#include <vector>
#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>

#include "markup/css/StyleRuleText.h"

namespace epub {

class StyleHints {
public:
    // Reads the rules the cleaning made from the page's style attributes.
    explicit StyleHints(const xercesc::DOMDocument& page);

    // Presentational hints lose against the author's style: against the rules the cleaning made
    // from the element's style attribute and against what is left of that attribute. The hints
    // that no such declaration overrides go first in the element's style. `name` is the
    // element's local name.
    void add(xercesc::DOMElement& element, std::u16string_view name, const std::vector<std::u16string>& hints) const;

private:
    const MadeRuleProperties madeRules_;
};

}  // namespace epub
