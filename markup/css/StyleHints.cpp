// The declarations that stand for presentational attributes, put into an element's style where
// the author's own style does not override them.
#include "markup/css/StyleHints.h"

#include <unordered_set>

#include "markup/xml/DocumentElements.h"
#include "markup/xml/XmlLibrary.h"

namespace epub {

namespace {

// Merges hint declarations into the style attribute of an element. The constructor collects once
// which properties the made rules of the page set, and add() then only reads that map, so rules
// changed later are not noticed. For each element add() gathers the properties already set, drops
// the hints they override, and writes the rest ahead of the existing style text.
const char16_t kStyle[] = u"style";

bool isSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

// Whether the property or a shorthand of it ("margin" for "margin-left") is set.
bool isOverridden(std::u16string_view property, const std::unordered_set<std::u16string>& set) {
    // Cuts the name back at each hyphen: "border-left-color" is looked up whole, then as
    // "border-left", then as "border".
    for (std::size_t end = property.size(); end > 0;) {
        if (set.count(std::u16string(property.substr(0, end)))) return true;
        end = property.rfind(u'-', end - 1);
        if (end == std::u16string_view::npos) break;
    }
    return false;
}

}  // namespace

StyleHints::StyleHints(const xercesc::DOMDocument& page) : madeRules_(madeRuleProperties(page)) {}

void StyleHints::add(xercesc::DOMElement& element, std::u16string_view name,
                     const std::vector<std::u16string>& hints) const {
    const std::u16string own = fromXml(element.getAttribute(kStyle));
    std::unordered_set<std::u16string> set = propertiesOf(own);
    for (const std::u16string& token : attributeTokens(fromXml(element.getAttribute(u"class")))) {
        // The key has the form of the rule's selector, such as "p.sec1", so name and class must
        // match it in case too.
        const auto found = madeRules_.find(std::u16string(name) + u"." + token);
        if (found != madeRules_.end()) set.insert(found->second.begin(), found->second.end());
    }
    std::u16string declarations;
    for (const std::u16string& hint : hints) {
        for (const StyleDeclaration& declaration : declarationsOf(hint)) {
            if (isOverridden(declaration.property, set)) continue;
            if (!declarations.empty()) declarations += u"; ";
            declarations += declaration.text;
        }
    }
    if (declarations.empty()) return;
    bool blank = true;
    // A style of white space alone is not appended, which would leave a dangling "; ".
    for (char16_t c : own) blank = blank && isSpace(c);
    if (!blank) declarations += u"; " + own;
    element.setAttribute(kStyle, declarations.c_str());
}

}  // namespace epub
