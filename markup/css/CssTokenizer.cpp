// The one CSS tokenizer (CSS Syntax Level 3) under every reader and writer of style text: the
// tokens of a style sheet, declaration list or style attribute, each with the bytes it came from,
// escapes decoded.
#include "markup/css/CssTokenizer.h"

#include "platform/Strings.h"

namespace epub {

namespace {

// Splits style text into tokens in one forward pass. The loop in run calls next until the text
// ends; next looks at the first byte and hands over to a consumer, which moves the shared position
// at_ past what it took. The look-ahead helpers test what comes next without moving, so a consumer
// is entered only once its start is known. Malformed text raises nothing: it comes out as a bad
// token, a delimiter or a token with its flag set. The two functions at the end compare token
// names and write strings that this tokenizer can read back.
constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kLastCodePoint = 0x10FFFF;
constexpr std::size_t kMaxHexDigits = 6;

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Valid only for a byte that isHex accepts. Setting bit 0x20 folds upper case to lower: 'B'
// becomes 'b', which gives 1 + 10 = 11.
int hexValue(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isNewline(char c) { return c == '\n' || c == '\r' || c == '\f'; }
bool isWhitespace(char c) { return c == ' ' || c == '\t' || isNewline(c); }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Every byte of a non-ASCII character counts: such characters start and continue names.
bool isNameStart(char c) { return isLetter(c) || c == '_' || static_cast<unsigned char>(c) >= 0x80 || c == '\0'; }
bool isNameChar(char c) { return isNameStart(c) || isDigit(c) || c == '-'; }
bool isNonPrintable(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u <= 0x08 || u == 0x0B || (u >= 0x0E && u <= 0x1F) || u == 0x7F;
}

class Tokenizer {
public:
    // Keeps a view, not a copy, so the text must stay alive until run returns. The tokens own
    // their values and do not depend on it.
    explicit Tokenizer(std::string_view css) : css_(css) {}

    // The consumers leave begin and end at 0; they are filled in here from at_ before and after
    // next. Each token therefore starts where the one before it ended, and callers can copy the
    // text between two tokens byte for byte. The loop ends because next takes at least one byte
    // each time.
    std::vector<CssToken> run() {
        std::vector<CssToken> tokens;
        while (at_ < css_.size()) {
            const std::size_t begin = at_;
            CssToken token = next();
            token.begin = begin;
            token.end = at_;
            tokens.push_back(std::move(token));
        }
        return tokens;
    }

private:
    // Past the end this gives NUL, which isNameStart accepts as a name character. A test that NUL
    // could pass therefore needs has() beside it, or the end of the text would look like one more
    // character.
    char peek(std::size_t ahead = 0) const { return at_ + ahead < css_.size() ? css_[at_ + ahead] : '\0'; }
    bool has(std::size_t ahead = 0) const { return at_ + ahead < css_.size(); }

    // "\" and what follows it make an escape unless that is a line break; at the end, the
    // escape stands for U+FFFD.
    bool validEscape(std::size_t ahead) const {
        return has(ahead) && peek(ahead) == '\\' && !(has(ahead + 1) && isNewline(peek(ahead + 1)));
    }

    // Tells whether a name starts at this offset. "-a", "--x" and "-\41" do; "-1" and a lone "-"
    // do not.
    bool startsIdent(std::size_t ahead) const {
        const char c = peek(ahead);
        if (!has(ahead)) return false;
        if (c == '-') return (has(ahead + 1) && (isNameStart(peek(ahead + 1)) || peek(ahead + 1) == '-')) || validEscape(ahead + 1);
        if (c == '\\') return validEscape(ahead);
        return isNameStart(c);
    }

    // A sign or a dot counts only with a digit behind it: "+.5" and "-5" start numbers, "+." and
    // "+a" do not.
    bool startsNumber(std::size_t ahead) const {
        const char c = peek(ahead);
        if (c == '+' || c == '-') {
            if (isDigit(peek(ahead + 1)) && has(ahead + 1)) return true;
            return peek(ahead + 1) == '.' && has(ahead + 2) && isDigit(peek(ahead + 2));
        }
        if (c == '.') return has(ahead + 1) && isDigit(peek(ahead + 1));
        return has(ahead) && isDigit(c);
    }

    // After the "\": the character it stands for.
    void consumeEscape(std::string& out) {
        if (!has()) {
            platform::appendUtf8(out, kReplacement);
            return;
        }
        if (isHex(peek())) {
            char32_t value = 0;
            // Stops after six digits even if more follow: "\000041b" is "A" and then a plain "b".
            // Six digits reach 0xFFFFFF at most, so the value cannot overflow.
            for (std::size_t n = 0; n < kMaxHexDigits && has() && isHex(peek()); ++n) value = value * 16 + hexValue(css_[at_++]);
            // One white space after the digits belongs to the escape, and CR LF counts as one. So
            // "\41 b" reads as the single name "Ab"; left in place, the space would end the name.
            if (peek() == '\r' && peek(1) == '\n') at_ += 2;
            else if (has() && isWhitespace(peek())) ++at_;
            // Zero, surrogates and values beyond the last code point stand for no usable
            // character, so they are replaced before being encoded.
            if (value == 0 || (value >= 0xD800 && value <= 0xDFFF) || value > kLastCodePoint) value = kReplacement;
            platform::appendUtf8(out, value);
            return;
        }
        // Takes one byte only. The other bytes of a multi-byte character are 0x80 or above, so the
        // caller's loop copies them as ordinary characters.
        appendChar(out);
    }

    // One character, as it stands (NUL becomes U+FFFD).
    void appendChar(std::string& out) {
        if (css_[at_] == '\0') {
            platform::appendUtf8(out, kReplacement);
            ++at_;
        } else {
            out.push_back(css_[at_++]);
        }
    }

    // Stops at the first byte that cannot continue a name and leaves it for the next token. The
    // result is empty when no name starts here, so callers check first.
    std::string consumeName() {
        std::string name;
        while (has()) {
            if (isNameChar(peek())) {
                appendChar(name);
            } else if (validEscape(0)) {
                ++at_;
                consumeEscape(name);
            } else {
                break;
            }
        }
        return name;
    }

    void skipWhitespace() {
        while (has() && isWhitespace(peek())) ++at_;
    }

    CssToken consumeString(char quote) {
        CssToken token{CssTokenType::String, 0, 0, {}};
        ++at_;
        while (true) {
            if (!has()) {
                // The text ended before the quote: the token stays a String with what was read,
                // and the flag marks it as unclosed.
                token.flag = true;
                return token;
            }
            const char c = peek();
            if (c == quote) {
                ++at_;
                return token;
            }
            if (isNewline(c)) {
                // The line break is not consumed; it becomes the start of the next white space
                // token.
                token.type = CssTokenType::BadString;
                return token;
            }
            if (c == '\\') {
                if (!has(1)) {
                    ++at_;
                } else if (isNewline(peek(1))) {
                    // An escaped line break continues the string on the next line and adds nothing
                    // to the value. With CR LF, three bytes go: the backslash and both line break
                    // bytes.
                    at_ += peek(1) == '\r' && peek(2) == '\n' ? 3 : 2;
                } else {
                    ++at_;
                    consumeEscape(token.value);
                }
                continue;
            }
            appendChar(token.value);
        }
    }

    // The rest of a bad URL, up to its ")" or the end; escapes do not end it.
    void consumeBadUrlRest() {
        while (has() && peek() != ')') {
            // Skipping the escape as a unit keeps the ")" of "\)" from ending the URL too early.
            if (validEscape(0)) {
                ++at_;
                std::string ignored;
                consumeEscape(ignored);
            } else {
                ++at_;
            }
        }
        if (has()) ++at_;
    }

    // Entered just after "url(". White space is allowed only at either end: "url( a.png )" gives
    // "a.png", while "url(a b)" is a BadUrl whose value is dropped.
    CssToken consumeUrl() {
        CssToken token{CssTokenType::Url, 0, 0, {}};
        skipWhitespace();
        while (true) {
            if (!has()) {
                token.flag = true;
                return token;
            }
            const char c = peek();
            if (c == ')') {
                ++at_;
                return token;
            }
            if (isWhitespace(c)) {
                skipWhitespace();
                if (!has()) {
                    token.flag = true;
                    return token;
                }
                if (peek() == ')') {
                    ++at_;
                    return token;
                }
                consumeBadUrlRest();
                return {CssTokenType::BadUrl, 0, 0, {}};
            }
            if (c == '"' || c == '\'' || c == '(' || isNonPrintable(c)) {
                consumeBadUrlRest();
                return {CssTokenType::BadUrl, 0, 0, {}};
            }
            if (c == '\\') {
                if (!validEscape(0)) {
                    consumeBadUrlRest();
                    return {CssTokenType::BadUrl, 0, 0, {}};
                }
                ++at_;
                consumeEscape(token.value);
                continue;
            }
            appendChar(token.value);
        }
    }

    CssToken consumeIdentLike() {
        std::string name = consumeName();
        if (peek() == '(' && has()) {
            ++at_;
            std::string lower = name;
            for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
            // The name is compared after its escapes are decoded, so "\75rl(" counts as url( too.
            // The token itself keeps the name in its original case.
            if (lower == "url") {
                // url( with a quoted string is a function; the string is a token of its own.
                std::size_t look = at_;
                while (look < css_.size() && isWhitespace(css_[look])) ++look;
                // Only `look` moved, so white space before the quote is still there to become a
                // token of its own.
                if (look < css_.size() && (css_[look] == '"' || css_[look] == '\'')) return {CssTokenType::Function, 0, 0, name};
                return consumeUrl();
            }
            return {CssTokenType::Function, 0, 0, name};
        }
        return {CssTokenType::Ident, 0, 0, name};
    }

    // Keeps no numeric value; a reader takes the digits from the token's bytes. Callers have
    // checked that a number starts here.
    CssToken consumeNumeric() {
        if (peek() == '+' || peek() == '-') ++at_;
        while (has() && isDigit(peek())) ++at_;
        // The dot belongs to the number only with a digit after it: "1." is the number "1" and
        // then a delimiter.
        if (peek() == '.' && isDigit(peek(1)) && has(1)) {
            at_ += 2;
            while (has() && isDigit(peek())) ++at_;
        }
        if ((peek() == 'e' || peek() == 'E') && has(1)) {
            const std::size_t sign = peek(1) == '+' || peek(1) == '-' ? 1 : 0;
            // Without a digit the "e" starts a unit: "1em" is a Dimension with the value "em",
            // while "1e3" is a Number.
            if (isDigit(peek(1 + sign)) && has(1 + sign)) {
                at_ += 1 + sign;
                while (has() && isDigit(peek())) ++at_;
            }
        }
        if (startsIdent(0)) return {CssTokenType::Dimension, 0, 0, consumeName()};
        if (peek() == '%' && has()) {
            ++at_;
            return {CssTokenType::Percentage, 0, 0, {}};
        }
        return {CssTokenType::Number, 0, 0, {}};
    }

    CssToken delim() {
        CssToken token{CssTokenType::Delim, 0, 0, std::string(1, css_[at_])};
        ++at_;
        return token;
    }

    CssToken simple(CssTokenType type) {
        ++at_;
        return {type, 0, 0, {}};
    }

    CssToken next() {
        const char c = peek();
        if (c == '/' && peek(1) == '*') {
            const std::size_t end = css_.find("*/", at_ + 2);
            at_ = end == std::string_view::npos ? css_.size() : end + 2;
            return {CssTokenType::Comment, 0, 0, {}};
        }
        if (isWhitespace(c)) {
            skipWhitespace();
            return {CssTokenType::Whitespace, 0, 0, {}};
        }
        switch (c) {
            case '"':
            case '\'': return consumeString(c);
            case '#':
                if (has(1) && (isNameChar(peek(1)) || validEscape(1))) {
                    ++at_;
                    CssToken token{CssTokenType::Hash, 0, 0, {}};
                    // Must be tested before consumeName moves on. "#main" sets the flag; "#2col"
                    // is still a Hash, but with the flag unset.
                    token.flag = startsIdent(0);
                    token.value = consumeName();
                    return token;
                }
                return delim();
            case '(': return simple(CssTokenType::LeftParen);
            case ')': return simple(CssTokenType::RightParen);
            case '[': return simple(CssTokenType::LeftBracket);
            case ']': return simple(CssTokenType::RightBracket);
            case '{': return simple(CssTokenType::LeftBrace);
            case '}': return simple(CssTokenType::RightBrace);
            case ',': return simple(CssTokenType::Comma);
            case ':': return simple(CssTokenType::Colon);
            case ';': return simple(CssTokenType::Semicolon);
            case '+':
            case '.': return startsNumber(0) ? consumeNumeric() : delim();
            case '-':
                if (startsNumber(0)) return consumeNumeric();
                // Has to come before the identifier test, which would take the "--" of "-->" as
                // the start of a name.
                if (peek(1) == '-' && peek(2) == '>') {
                    at_ += 3;
                    return {CssTokenType::Cdc, 0, 0, {}};
                }
                return startsIdent(0) ? consumeIdentLike() : delim();
            case '<':
                if (css_.compare(at_, 4, "<!--") == 0) {
                    at_ += 4;
                    return {CssTokenType::Cdo, 0, 0, {}};
                }
                return delim();
            case '@':
                if (startsIdent(1)) {
                    ++at_;
                    return {CssTokenType::AtKeyword, 0, 0, consumeName()};
                }
                return delim();
            case '\\': return validEscape(0) ? consumeIdentLike() : delim();
            default: break;
        }
        if (isDigit(c)) return consumeNumeric();
        if (isNameStart(c)) return consumeIdentLike();
        return delim();
    }

    std::string_view css_;
    std::size_t at_ = 0;
};

}  // namespace

std::vector<CssToken> cssTokens(std::string_view css) { return Tokenizer(css).run(); }

// Folds only the token's letters, so `lower` must already be in lower case. The token's type is
// not looked at; callers check that themselves.
bool cssNameIs(const CssToken& token, std::string_view lower) {
    if (token.value.size() != lower.size()) return false;
    for (std::size_t i = 0; i < lower.size(); ++i) {
        const char c = token.value[i];
        if ((c >= 'A' && c <= 'Z' ? c + 32 : c) != lower[i]) return false;
    }
    return true;
}

std::string cssStringToken(std::string_view text) {
    std::string token = "\"";
    // The escapes for line breaks end in a space so that a following hex digit is not read into
    // them: a line feed before "b" becomes "\a b", whereas "\ab" would be one character, U+00AB.
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            token.push_back('\\');
            token.push_back(c);
        } else if (c == '\n' || c == '\r' || c == '\f') {
            // A line break cannot stand in a string; as an escape it can ("\a ").
            token += c == '\n' ? "\\a " : c == '\r' ? "\\d " : "\\c ";
        } else {
            token.push_back(c);
        }
    }
    return token + "\"";
}

}  // namespace epub
