#pragma once
// The one CSS tokenizer (CSS Syntax Level 3) under every reader and writer of style text: the
// tokens of a style sheet, declaration list or style attribute, each with the bytes it came from,
// escapes decoded.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace epub {

enum class CssTokenType {
    Whitespace,
    Comment,  // kept as a token, so that the tokens cover the text
    Ident,
    Function,   // `value` is the name, without the "("
    AtKeyword,  // `value` is the name, without the "@"
    Hash,       // `value` is the name, without the "#"
    String,
    BadString,  // a line break ended it
    Url,        // an unquoted url(...); `value` is its URL
    BadUrl,
    Number,
    Percentage,
    Dimension,
    Delim,  // `value` is the one character
    Cdo,
    Cdc,
    Colon,
    Semicolon,
    Comma,
    LeftBracket,
    RightBracket,
    LeftParen,
    RightParen,
    LeftBrace,
    RightBrace,
};

struct CssToken {
    CssTokenType type;
    std::size_t begin;  // the bytes of the text the token came from: [begin, end)
    std::size_t end;
    // Idents, functions, at-keywords, hashes, strings and URLs with their escapes decoded (UTF-8);
    // the character of a delimiter; empty for the rest.
    std::string value;
    // Hash: its name would be an identifier (an id selector). Url and String: the text ended
    // before its closing character did.
    bool flag = false;
};

// The tokens of UTF-8 style text, one after the other from its first byte to its last.
std::vector<CssToken> cssTokens(std::string_view css);

// Whether the identifier or function name equals `lower` in ASCII letters of any case.
bool cssNameIs(const CssToken& token, std::string_view lower);

// Text as a CSS string that reads back as `text`: in double quotes, with "\", the quote and
// line breaks escaped.
std::string cssStringToken(std::string_view text);

}  // namespace epub
