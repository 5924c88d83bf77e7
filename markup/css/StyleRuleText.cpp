// The text of the style rules the markup cleaning makes from style attributes.
#include "markup/css/StyleRuleText.h"

#include <xercesc/dom/DOMElement.hpp>

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>

#include "markup/css/CssTokenizer.h"
#include "markup/html/MarkupCleaning.h"
#include "markup/html/NamedReferences.h"
#include "markup/xml/DocumentElements.h"
#include "markup/xml/XhtmlEntities.h"
#include "markup/xml/XmlLibrary.h"
#include "platform/Strings.h"

using namespace xercesc;

namespace epub {

namespace {

// The highest code point; references beyond it, or to characters XML cannot hold, stay as they are.
constexpr char32_t kLastCodePoint = 0x10FFFF;

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

bool isNameChar(char16_t c) { return isDigit(c) || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

void appendCodePoint(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        // Characters above 0xFFFF need a surrogate pair. 0x1F600 leaves 0xF600 here; its upper
        // bits give 0xD83D and its low ten bits 0xDE00.
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
}

// The characters a reference stands for (the second 0 when it stands for one), and its length
// up to and with the ";"; length 0 when it is no reference.
struct Reference {
    char32_t first = 0;
    char32_t second = 0;
    std::size_t length = 0;
};

// The reference at `text` (just after its "&"): a character reference, an entity of XHTML, or
// one of HTML's names.
Reference reference(std::u16string_view text) {
    // Built on the first call and kept. The names are case-sensitive, and emplace leaves an entry
    // that is already there as it is.
    static const std::unordered_map<std::u16string, char16_t> named = [] {
        std::unordered_map<std::u16string, char16_t> table{{u"apos", u'\''}};
        for (std::size_t i = 0; i < xhtmlEntityCount; ++i) {
            std::u16string name;
            for (const char* c = xhtmlEntityNames[i]; *c; ++c) name += static_cast<char16_t>(*c);
            table.emplace(name, xhtmlEntityCharacters[i]);
        }
        return table;
    }();
    std::size_t end = 0;
    while (end < text.size() && (isNameChar(text[end]) || (end == 0 && text[end] == u'#'))) ++end;
    // The closing ";" is required, so a plain "&" in text, or a name that runs to the end, is no
    // reference.
    if (end == 0 || end == text.size() || text[end] != u';') return {};
    const std::u16string_view body = text.substr(0, end);
    if (body.front() != u'#') {
        const auto found = named.find(std::u16string(body));
        // The length counts the ";" but not the "&": "quot;" gives 5.
        if (found != named.end()) return {found->second, 0, end + 1};
        const NamedReference* html = namedReference(platform::toUtf8(std::u16string(body)));
        return html ? Reference{html->first, html->second, end + 1} : Reference{};
    }
    const bool hex = body.size() > 1 && (body[1] == u'x' || body[1] == u'X');
    const std::u16string_view digits = body.substr(hex ? 2 : 1);
    if (digits.empty()) return {};
    char32_t value = 0;
    for (char16_t c : digits) {
        unsigned digit;
        if (isDigit(c)) digit = c - u'0';
        else if (hex && c >= u'a' && c <= u'f') digit = c - u'a' + 10;
        else if (hex && c >= u'A' && c <= u'F') digit = c - u'A' + 10;
        else return {};
        value = value * (hex ? 16 : 10) + digit;
        // Testing after each digit also keeps the number from overflowing: it is at most 0x10FFFF
        // before the next multiplication, however many digits follow.
        if (value > kLastCodePoint) return {};
    }
    const bool xmlChar = value == 0x9 || value == 0xA || value == 0xD || (value >= 0x20 && value < 0xD800) ||
                         (value > 0xDFFF && value != 0xFFFE && value != 0xFFFF);
    if (!xmlChar) return {};
    return {value, 0, end + 1};
}

std::u16string unescaped(std::u16string_view text) {
    std::u16string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'&') {
            const Reference found = reference(text.substr(i + 1));
            if (found.length) {
                appendCodePoint(out, found.first);
                if (found.second) appendCodePoint(out, found.second);
                // Moves to the ";" of the reference, and the loop's own step goes past it. What
                // was decoded is not scanned again, so "&amp;quot;" becomes "&quot;" and not a
                // quotation mark.
                i += found.length;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::u16string_view trimmed(std::u16string_view text) {
    while (!text.empty() && (text.front() == u' ' || text.front() == u'\t' || text.front() == u'\n' || text.front() == u'\r'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == u' ' || text.back() == u'\t' || text.back() == u'\n' || text.back() == u'\r'))
        text.remove_suffix(1);
    return text;
}

// Whether the line is a rule the cleaning made: "element.<prefix><number> {...}".
bool isMadeRule(std::u16string_view line) {
    line = trimmed(line);
    std::size_t i = 0;
    while (i < line.size() && isNameChar(line[i])) ++i;
    // The order of the tests matters: substr(i + 1) is reached only when there is a "." at `i`, so
    // it cannot start beyond the end of the line.
    if (i == 0 || line.substr(i, 1) != u"." || line.substr(i + 1, tidyClassPrefix.size()) != tidyClassPrefix) return false;
    i += 1 + tidyClassPrefix.size();
    const std::size_t number = i;
    while (i < line.size() && isDigit(line[i])) ++i;
    // At least one digit, then exactly one space and the brace. The "}" must be on the same line,
    // so a rule that goes on over several lines is not taken for a made one.
    return i > number && line.substr(i, 2) == u" {" && line.find(u'}') != std::u16string_view::npos;
}

// The text of each style element of the page, a line at a time.
template <typename Visit>
void forEachStyleLine(const DOMDocument& document, Visit visit) {
    for (DOMElement* style : elementsNamed(const_cast<DOMDocument*>(&document), u"style")) {
        for (DOMNode* child = style->getFirstChild(); child; child = child->getNextSibling()) {
            const auto type = child->getNodeType();
            // Other children, such as comment nodes, are skipped, so rules inside them are not
            // visited.
            if (type != DOMNode::TEXT_NODE && type != DOMNode::CDATA_SECTION_NODE) continue;
            const std::u16string text = fromXml(child->getNodeValue());
            for (std::size_t start = 0; start < text.size();) {
                std::size_t end = text.find(u'\n', start);
                end = end == std::u16string::npos ? text.size() : end + 1;
                // The line keeps its "\n" and points into `text`, so the visitor must copy
                // whatever it wants to keep.
                visit(std::u16string_view(text.data() + start, end - start));
                start = end;
            }
        }
    }
}

// Only the lines isMadeRule accepts are decoded; the others are copied unchanged, so an "&" in the
// author's own rules stays as written.
void unescapeRules(DOMNode& node) {
    const std::u16string text = fromXml(node.getNodeValue());
    if (text.find(u'&') == std::u16string::npos) return;
    std::u16string out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(u'\n', start);
        end = end == std::u16string::npos ? text.size() : end + 1;
        const std::u16string_view line(text.data() + start, end - start);
        if (isMadeRule(line)) {
            out += unescaped(line);
        } else {
            out += line;
        }
        start = end;
    }
    // The node is written only when a reference was really replaced.
    if (out != text) node.setNodeValue(out.c_str());
}

}  // namespace

// Meant to run once on a document: a second run would decode again what the first one produced,
// turning "&quot;" left from "&amp;quot;" into a quotation mark.
void unescapeMadeStyleRules(DOMDocument& document) {
    for (DOMElement* style : elementsNamed(const_cast<DOMDocument*>(&document), u"style")) {
        for (DOMNode* child = style->getFirstChild(); child; child = child->getNextSibling()) {
            const auto type = child->getNodeType();
            if (type == DOMNode::TEXT_NODE || type == DOMNode::CDATA_SECTION_NODE) unescapeRules(*child);
        }
    }
}

std::vector<StyleDeclaration> declarationsOf(std::u16string_view declarations) {
    // The token offsets used below count bytes of this UTF-8 string, so the texts are cut from it
    // and not from the UTF-16 argument.
    const std::string css = platform::toUtf8(std::u16string(declarations));
    const std::vector<CssToken> tokens = cssTokens(css);
    std::vector<StyleDeclaration> found;
    std::size_t depth = 0;  // blocks, brackets and parentheses: their ";" ends no declaration
    std::size_t start = 0;  // the first token of the current declaration
    // Ends the current declaration before token `end`, which is the ";" or the end of the list. It
    // is recorded only when it begins with an identifier and a colon, with white space or comments
    // allowed around the identifier: "margin : 0" counts, "margin 0" does not.
    const auto finish = [&](std::size_t end) {
        std::size_t first = start;
        while (first < end && (tokens[first].type == CssTokenType::Whitespace || tokens[first].type == CssTokenType::Comment)) ++first;
        std::size_t colon = first + 1;
        while (colon < end && (tokens[colon].type == CssTokenType::Whitespace || tokens[colon].type == CssTokenType::Comment)) ++colon;
        if (first < end && tokens[first].type == CssTokenType::Ident && colon < end && tokens[colon].type == CssTokenType::Colon) {
            std::size_t last = end;
            while (last > first && tokens[last - 1].type == CssTokenType::Whitespace) --last;
            std::string property = tokens[first].value;
            for (char& c : property) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
            const std::size_t begin = tokens[first].begin;
            found.push_back({platform::fromUtf8(property), platform::fromUtf8(css.substr(begin, tokens[last - 1].end - begin))});
        }
        // Moves on even when nothing was recorded, so a malformed piece does not spoil the
        // declaration after it.
        start = end + 1;
    };
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        // A Function token includes its opening parenthesis, so it counts as an opener too. A
        // closer with nothing open is ignored; otherwise the unsigned depth would wrap round and
        // no later ";" would end a declaration.
        const CssTokenType type = tokens[i].type;
        if (type == CssTokenType::LeftBrace || type == CssTokenType::LeftBracket || type == CssTokenType::LeftParen ||
            type == CssTokenType::Function)
            ++depth;
        else if ((type == CssTokenType::RightBrace || type == CssTokenType::RightBracket || type == CssTokenType::RightParen) && depth > 0)
            --depth;
        else if (type == CssTokenType::Semicolon && depth == 0)
            finish(i);
    }
    // The last declaration needs no ";". After a final ";" the range is empty and nothing is
    // added.
    finish(tokens.size());
    return found;
}

// A property declared twice appears once, in lower case; the values are dropped.
std::unordered_set<std::u16string> propertiesOf(std::u16string_view declarations) {
    std::unordered_set<std::u16string> properties;
    for (StyleDeclaration& declaration : declarationsOf(declarations)) properties.insert(std::move(declaration.property));
    return properties;
}

MadeRuleProperties madeRuleProperties(const DOMDocument& document) {
    MadeRuleProperties rules;
    forEachStyleLine(document, [&](std::u16string_view line) {
        if (!isMadeRule(line)) return;
        // Trimming also removes the line's "\n" and any indent, so that the selector cut out below
        // starts with the element name.
        line = trimmed(line);
        const std::size_t open = line.find(u" {");
        // Takes the last "}", so that one inside a quoted value does not cut the declarations
        // short. isMadeRule has made sure that both braces are there.
        const std::size_t close = line.rfind(u'}');
        const auto found = propertiesOf(line.substr(open + 2, close - open - 2));
        // Rules with the same selector are merged: "p.sec1" keeps the properties of all its lines.
        rules[std::u16string(line.substr(0, open))].insert(found.begin(), found.end());
    });
    return rules;
}

}  // namespace epub
