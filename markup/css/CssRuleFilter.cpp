// Style rules that CSS cannot parse, dropped as browsers drop them.
#include "markup/css/CssRuleFilter.h"

#include <cctype>
#include <cstring>
#include <vector>

namespace epub {

namespace {

// At-rules whose blocks hold style rules again; every other block holds declarations.
const char* const kNestingAtRules[] = {"@media", "@supports", "@document", "@layer"};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The end of the comment or string that starts at `pos`, or `pos` when none starts there.
std::size_t skipVerbatim(const std::string& css, std::size_t pos) {
    if (css.compare(pos, 2, "/*") == 0) {
        const std::size_t end = css.find("*/", pos + 2);
        return end == std::string::npos ? css.size() : end + 2;
    }
    const char quote = css[pos];
    if (quote != '"' && quote != '\'') return pos;
    std::size_t i = pos + 1;
    while (i < css.size() && css[i] != quote && css[i] != '\n') i += css[i] == '\\' ? 2 : 1;
    return i < css.size() ? i + 1 : css.size();
}

// Whether a selector names a class or an id that starts with a digit, outside its strings,
// comments, attribute brackets and parentheses.
bool hasDigitName(const std::string& css, std::size_t begin, std::size_t end) {
    int nesting = 0;
    for (std::size_t i = begin; i < end;) {
        const std::size_t skipped = skipVerbatim(css, i);
        if (skipped != i) {
            i = skipped;
            continue;
        }
        const char c = css[i];
        if (c == '[' || c == '(') ++nesting;
        else if ((c == ']' || c == ')') && nesting > 0) --nesting;
        else if (nesting == 0 && (c == '.' || c == '#') && i + 1 < end && isDigit(css[i + 1]) &&
                 (i == begin || css[i - 1] != '\\'))
            return true;
        ++i;
    }
    return false;
}

bool startsNestingBlock(const std::string& css, std::size_t begin, std::size_t end) {
    while (begin < end && std::isspace(static_cast<unsigned char>(css[begin]))) ++begin;
    for (const char* name : kNestingAtRules) {
        const std::size_t length = std::strlen(name);
        if (end - begin >= length && css.compare(begin, length, name) == 0) return true;
    }
    return false;
}

// The position after the block whose "{" is at `open`, nested blocks, strings and comments
// included; the end of the text when it is not closed.
std::size_t endOfBlock(const std::string& css, std::size_t open) {
    int depth = 0;
    for (std::size_t i = open; i < css.size();) {
        const std::size_t skipped = skipVerbatim(css, i);
        if (skipped != i) {
            i = skipped;
            continue;
        }
        if (css[i] == '{') ++depth;
        else if (css[i] == '}' && --depth == 0) return i + 1;
        ++i;
    }
    return css.size();
}

}  // namespace

std::string dropRulesWithDigitNames(const std::string& css) {
    std::string out;
    out.reserve(css.size());
    // Each level of @media and the like: where its rules end. The top level ends with the text.
    std::vector<std::size_t> levels;
    std::size_t prelude = 0;  // where the current rule's selector or at-rule starts
    std::size_t copied = 0;
    std::size_t i = 0;
    while (i < css.size()) {
        const std::size_t skipped = skipVerbatim(css, i);
        if (skipped != i) {
            i = skipped;
            continue;
        }
        const char c = css[i];
        if (c == ';' || (c == '}' && !levels.empty() && i + 1 == levels.back())) {
            if (c == '}') levels.pop_back();
            prelude = ++i;
        } else if (c == '{') {
            if (startsNestingBlock(css, prelude, i)) {
                levels.push_back(endOfBlock(css, i));
                prelude = ++i;
                continue;
            }
            const std::size_t end = endOfBlock(css, i);
            const bool atRule = css.find_first_not_of(" \t\r\n\f", prelude) < i &&
                                css[css.find_first_not_of(" \t\r\n\f", prelude)] == '@';
            if (!atRule && hasDigitName(css, prelude, i)) {
                // The rule goes from its selector to its block's end; the space before it stays.
                std::size_t start = prelude;
                while (start < i && std::isspace(static_cast<unsigned char>(css[start]))) ++start;
                out.append(css, copied, start - copied);
                copied = end;
            }
            prelude = i = end;
        } else {
            ++i;
        }
    }
    out.append(css, copied, std::string::npos);
    return out;
}

}  // namespace epub
