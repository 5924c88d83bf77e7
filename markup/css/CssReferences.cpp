// The references of a style sheet: the targets of its @import rules and url() values, found and
// replaced without touching the rest of its text.
#include "markup/css/CssReferences.h"

#include <cctype>

namespace epub {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

bool isNameChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == '-' || c == '_' || u >= 0x80;
}

// Whether `word` (lower case) starts at `at`, in any letter case.
bool startsWithWord(const std::string& text, size_t at, const char* word) {
    for (size_t i = 0; word[i]; ++i)
        if (at + i >= text.size() || std::tolower(static_cast<unsigned char>(text[at + i])) != word[i])
            return false;
    return true;
}

size_t skipSpace(const std::string& text, size_t at) {
    while (at < text.size() && isSpace(text[at])) ++at;
    return at;
}

// A quoted string starting at `at` (on its quote): its value and the position after it.
size_t readString(const std::string& text, size_t at, std::string& value) {
    const char quote = text[at++];
    while (at < text.size() && text[at] != quote && text[at] != '\n') {
        if (text[at] == '\\' && at + 1 < text.size()) ++at;
        value.push_back(text[at++]);
    }
    return at < text.size() && text[at] == quote ? at + 1 : at;
}

// A url( token whose "(" is at `open`: its value and the position after its ")", or npos when
// the token does not close.
size_t readUrl(const std::string& text, size_t open, std::string& value) {
    size_t at = skipSpace(text, open + 1);
    if (at < text.size() && (text[at] == '"' || text[at] == '\'')) {
        at = skipSpace(text, readString(text, at, value));
    } else {
        // An unquoted URL cannot hold quotes, "(" or white space: the token ends there.
        while (at < text.size() && text[at] != ')' && text[at] != '(' && text[at] != '"' &&
               text[at] != '\'' && !isSpace(text[at])) {
            if (text[at] == '\\' && at + 1 < text.size()) ++at;
            value.push_back(text[at++]);
        }
        at = skipSpace(text, at);
    }
    return at < text.size() && text[at] == ')' ? at + 1 : std::string::npos;
}

std::string urlToken(const std::string& url) {
    std::string token = "url(\"";
    for (char c : url) {
        if (c == '"' || c == '\\' || c == '\n') token.push_back('\\');
        token.push_back(c);
    }
    return token + "\")";
}

}  // namespace

std::string rewriteCssReferences(
    const std::string& css, const std::function<CssRewrite(const std::string& url, bool isImport)>& rewrite) {
    std::string out;
    out.reserve(css.size());
    size_t at = 0;
    while (at < css.size()) {
        const char c = css[at];
        if (c == '/' && at + 1 < css.size() && css[at + 1] == '*') {
            const size_t end = css.find("*/", at + 2);
            const size_t next = end == std::string::npos ? css.size() : end + 2;
            out.append(css, at, next - at);
            at = next;
        } else if (c == '"' || c == '\'') {
            std::string ignored;
            const size_t next = readString(css, at, ignored);
            out.append(css, at, next - at);
            at = next;
        } else if (c == '@' && startsWithWord(css, at + 1, "import") &&
                   (at + 7 >= css.size() || !isNameChar(css[at + 7]))) {
            // @import "x.css" or @import url(x.css), then media queries up to ";".
            size_t target = skipSpace(css, at + 7);
            std::string url;
            size_t afterTarget = std::string::npos;
            if (target < css.size() && (css[target] == '"' || css[target] == '\''))
                afterTarget = readString(css, target, url);
            else if (startsWithWord(css, target, "url("))
                afterTarget = readUrl(css, target + 3, url);
            if (afterTarget == std::string::npos) {
                out.append(css, at, 7);
                at += 7;
                continue;
            }
            const CssRewrite answer = rewrite(url, true);
            if (answer.action == CssRewrite::Action::Drop) {
                const size_t end = css.find(';', afterTarget);
                at = end == std::string::npos ? css.size() : end + 1;
                continue;
            }
            out.append(css, at, target - at);
            if (answer.action == CssRewrite::Action::Replace)
                out += urlToken(answer.url);
            else
                out.append(css, target, afterTarget - target);
            at = afterTarget;
        } else if ((c == 'u' || c == 'U') && startsWithWord(css, at, "url(") &&
                   (at == 0 || !isNameChar(css[at - 1]))) {
            std::string url;
            const size_t next = readUrl(css, at + 3, url);
            if (next == std::string::npos) {
                out.append(css, at, 4);
                at += 4;
                continue;
            }
            const CssRewrite answer = rewrite(url, false);
            if (answer.action == CssRewrite::Action::Replace)
                out += urlToken(answer.url);
            else if (answer.action == CssRewrite::Action::Drop)
                out += "none";
            else
                out.append(css, at, next - at);
            at = next;
        } else {
            out.push_back(c);
            ++at;
        }
    }
    return out;
}

}  // namespace epub
