// Style rules that CSS cannot parse, dropped as browsers drop them.
#include "markup/css/CssRuleFilter.h"

#include <vector>

#include "markup/css/CssTokenizer.h"

namespace epub {

namespace {

using Type = CssTokenType;

// At-rules whose blocks hold style rules again; every other block holds declarations.
const char* const kNestingAtRules[] = {"media", "supports", "document", "layer"};

// The token that closes a block, a bracket or a parenthesis (a function's too) opened by `type`;
// the type itself when it opens nothing.
Type closerType(Type type) {
    switch (type) {
        case Type::LeftBrace: return Type::RightBrace;
        case Type::LeftBracket: return Type::RightBracket;
        case Type::LeftParen:
        case Type::Function: return Type::RightParen;
        default: return type;
    }
}

bool opens(Type type) { return closerType(type) != type; }

// For each token that opens a block, a bracket or a parenthesis: the index of the token that
// closes it, or the number of tokens when it does not close. What opens inside it nests; a
// closer of another kind closes nothing. One pass, however deep the nesting.
std::vector<std::size_t> closers(const std::vector<CssToken>& tokens) {
    std::vector<std::size_t> closer(tokens.size(), tokens.size());
    std::vector<std::size_t> open;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Type type = tokens[i].type;
        if (opens(type)) open.push_back(i);
        else if (!open.empty() && type == closerType(tokens[open.back()].type)) {
            closer[open.back()] = i;
            open.pop_back();
        }
    }
    return closer;
}

// Whether a selector names a class or an id that starts with a digit (".1", "#2col": a number
// after a dot, a hash that is no identifier), outside its brackets and parentheses.
bool hasDigitName(const std::string& css, const std::vector<CssToken>& tokens, const std::vector<std::size_t>& closer,
                  std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
        const CssToken& token = tokens[i];
        if (opens(token.type)) {
            i = closer[i];
            continue;
        }
        if (token.type == Type::Hash && !token.flag) return true;
        if ((token.type == Type::Number || token.type == Type::Dimension || token.type == Type::Percentage) &&
            css[token.begin] == '.')
            return true;
    }
    return false;
}

std::size_t firstSignificant(const std::vector<CssToken>& tokens, std::size_t i, std::size_t end) {
    while (i < end && (tokens[i].type == Type::Whitespace || tokens[i].type == Type::Comment)) ++i;
    return i;
}

bool isNestingAtRule(const CssToken& token) {
    if (token.type != Type::AtKeyword) return false;
    for (const char* name : kNestingAtRules)
        if (cssNameIs(token, name)) return true;
    return false;
}

}  // namespace

std::string dropRulesWithDigitNames(const std::string& css) {
    const std::vector<CssToken> tokens = cssTokens(css);
    const std::vector<std::size_t> closer = closers(tokens);
    std::string out;
    out.reserve(css.size());
    // Each level of @media and the like: the token that closes it. The top level ends with the text.
    std::vector<std::size_t> levels;
    std::size_t prelude = 0;  // the token where the current rule's selector or at-rule starts
    std::size_t copied = 0;   // bytes of `css` already in `out`
    for (std::size_t i = 0; i < tokens.size();) {
        const Type type = tokens[i].type;
        if (type == Type::Semicolon || (type == Type::RightBrace && !levels.empty() && i == levels.back())) {
            if (type == Type::RightBrace) levels.pop_back();
            prelude = ++i;
        } else if (type == Type::LeftBrace) {
            const std::size_t close = closer[i];
            const std::size_t first = firstSignificant(tokens, prelude, i);
            if (first < i && isNestingAtRule(tokens[first])) {
                levels.push_back(close);
                prelude = ++i;
                continue;
            }
            if ((first == i || tokens[first].type != Type::AtKeyword) && hasDigitName(css, tokens, closer, prelude, i)) {
                // The rule goes from its selector to its block's end; the space before it stays.
                out.append(css, copied, tokens[first].begin - copied);
                copied = close < tokens.size() ? tokens[close].end : css.size();
            }
            prelude = i = close + 1;
        } else {
            ++i;
        }
    }
    if (copied < css.size()) out.append(css, copied, std::string::npos);
    return out;
}

}  // namespace epub
