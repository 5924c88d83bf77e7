// The references of a style sheet: the targets of its @import rules and url() values, found and
// replaced without touching the rest of its text.
#include "markup/css/CssReferences.h"

#include "markup/css/CssTokenizer.h"

namespace epub {

namespace {

using Type = CssTokenType;

// The index of the first token from `i` on that is neither white space nor a comment.
std::size_t significant(const std::vector<CssToken>& tokens, std::size_t i) {
    while (i < tokens.size() && (tokens[i].type == Type::Whitespace || tokens[i].type == Type::Comment)) ++i;
    return i;
}

// A reference at token `i`: url(x), url("x") or, after @import, "x". Its URL, and the index of
// its last token; false when there is none there, or it does not close.
bool referenceAt(const std::vector<CssToken>& tokens, std::size_t i, bool bareString, std::string& url,
                 std::size_t& last) {
    if (i >= tokens.size()) return false;
    const CssToken& token = tokens[i];
    if ((token.type == Type::Url || (bareString && token.type == Type::String)) && !token.flag) {
        url = token.value;
        last = i;
        return true;
    }
    if (token.type != Type::Function || !cssNameIs(token, "url")) return false;
    const std::size_t string = significant(tokens, i + 1);
    if (string >= tokens.size() || tokens[string].type != Type::String || tokens[string].flag) return false;
    const std::size_t close = significant(tokens, string + 1);
    if (close >= tokens.size() || tokens[close].type != Type::RightParen) return false;
    url = tokens[string].value;
    last = close;
    return true;
}

bool isNameByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

}  // namespace

std::string rewriteCssReferences(
    const std::string& css, const std::function<CssRewrite(const std::string& url, bool isImport)>& rewrite) {
    const std::vector<CssToken> tokens = cssTokens(css);
    std::string out;
    out.reserve(css.size());
    std::size_t copied = 0;  // bytes of `css` already in `out`
    const auto replace = [&](std::size_t begin, std::size_t end, const std::string& with) {
        out.append(css, copied, begin - copied);
        out += with;
        copied = end;
    };
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const bool isImport = tokens[i].type == Type::AtKeyword && cssNameIs(tokens[i], "import");
        const std::size_t first = isImport ? significant(tokens, i + 1) : i;
        std::string url;
        std::size_t last = 0;
        if (!referenceAt(tokens, first, isImport, url, last)) continue;
        const CssRewrite answer = rewrite(url, isImport);
        const std::size_t begin = tokens[first].begin, end = tokens[last].end;
        if (answer.action == CssRewrite::Action::Replace) {
            // @import"a.css" is one: its url() must not grow into the rule's name.
            const char* space = isImport && first == i + 1 ? " " : "";
            replace(begin, end, space + ("url(" + cssStringToken(answer.url) + ")"));
        } else if (answer.action == CssRewrite::Action::Drop && !isImport) {
            // url(a)b is two tokens: "none" must not grow into the next one.
            const bool joins = end < css.size() && (isNameByte(css[end]) || css[end] == '\\');
            replace(begin, end, joins ? "none " : "none");
        } else if (answer.action == CssRewrite::Action::Drop) {
            // The rule goes whole: its media queries up to its ";".
            std::size_t semicolon = last + 1;
            while (semicolon < tokens.size() && tokens[semicolon].type != Type::Semicolon) ++semicolon;
            replace(tokens[i].begin, semicolon < tokens.size() ? tokens[semicolon].end : css.size(), "");
            last = semicolon;
        }
        i = last;
    }
    out.append(css, copied, std::string::npos);
    return out;
}

}  // namespace epub
