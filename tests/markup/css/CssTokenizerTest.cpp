// The CSS tokenizer: escapes, strings, comments and the forms of url(), each token with its bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "markup/css/CssTokenizer.h"

namespace {

using epub::CssToken;
using T = epub::CssTokenType;

// The tokens other than white space, as "type:value" (a flag as "!"), for short expectations.
std::string shown(const std::string& css) {
    static const char* const names[] = {"ws",  "comment", "ident", "fn",  "at",  "hash", "str", "badstr", "url",
                                        "badurl", "num", "pct", "dim", "delim", "cdo", "cdc", ":", ";", ",",
                                        "[",   "]",       "(",     ")",   "{",   "}"};
    std::string out;
    std::size_t expected = 0;
    for (const CssToken& token : epub::cssTokens(css)) {
        EXPECT_EQ(token.begin, expected) << css << ": the tokens must cover the text";
        expected = token.end;
        if (token.type == T::Whitespace) continue;
        if (!out.empty()) out += ' ';
        out += names[static_cast<int>(token.type)];
        if (!token.value.empty()) out += ":" + token.value;
        if (token.flag) out += "!";
    }
    EXPECT_EQ(expected, css.size()) << css;
    return out;
}

struct Case {
    const char* css;
    const char* tokens;
};

void expectTokens(const std::vector<Case>& cases) {
    for (const Case& c : cases) EXPECT_EQ(shown(c.css), c.tokens) << c.css;
}

TEST(CssTokenizer, Escapes) {
    expectTokens({
        {"\\61 b", "ident:ab"},                  // one white space after hex digits belongs to the escape
        {"\\61  b", "ident:a ident:b"},
        {"\\000061b", "ident:ab"},               // at most six hex digits
        {"\\0000610", "ident:a0"},
        {"\\E9 t\\E9", "ident:\xC3\xA9t\xC3\xA9"},
        {"\\1F600", "ident:\xF0\x9F\x98\x80"},
        {"\\0 x", "ident:\xEF\xBF\xBDx"},         // NUL, a surrogate and past U+10FFFF are U+FFFD
        {"\\D800", "ident:\xEF\xBF\xBD"},
        {"\\110000", "ident:\xEF\xBF\xBD"},
        {"a\\.b", "ident:a.b"},                  // any other character stands for itself
        {"\\\n", "delim:\\"},                    // a line break cannot be escaped outside strings
        {"\\", "ident:\xEF\xBF\xBD"},            // nor can the end, which gives U+FFFD
        {"\\75rl(x)", "url:x"},                  // the name url can be escaped too
        {"#\\32 col", "hash:2col!"},             // an escaped digit starts an identifier
        {"#2col", "hash:2col"},
        {".\\31 x", "delim:. ident:1x"},
        {".1x", "dim:x"},
        {"@\\69mport", "at:import"},
    });
}

TEST(CssTokenizer, StringsAndComments) {
    expectTokens({
        {"\"a'b\" 'c\"d'", "str:a'b str:c\"d"},
        {"\"a\\\"b\"", "str:a\"b"},
        {"\"a\\\nb\"", "str:ab"},                // an escaped line break continues the string
        {"\"a\\\r\nb\"", "str:ab"},
        {"\"a\nb\"", "badstr:a ident:b str!"},   // a line break ends it badly
        {"\"open", "str:open!"},
        {"\"\\61 \"", "str:a"},
        {"/* a \"b */ c", "comment ident:c"},
        {"/* open", "comment"},
        {"\"/* no comment */\"", "str:/* no comment */"},
        {"/**/x/*/y*/", "comment ident:x comment"},
        {"<!-- p -->", "cdo ident:p cdc"},
    });
}

TEST(CssTokenizer, UrlForms) {
    expectTokens({
        {"url(a.png)", "url:a.png"},
        {"URL(  a.png  )", "url:a.png"},
        {"url(\\61 .png)", "url:a.png"},
        {"url(a\\)b.png)", "url:a)b.png"},
        {"url(\"\\61 .png\")", "fn:url str:a.png )"},
        {"url( 'a b.png' )", "fn:url str:a b.png )"},
        {"url(a b.png)", "badurl"},              // white space inside an unquoted URL spoils it
        {"url(a\"b)", "badurl"},
        {"url(a(b)c", "badurl ident:c"},
        {"url(a.png", "url:a.png!"},             // the end came first
        {"url()", "url"},
        {"myurl(x)", "fn:myurl ident:x )"},
        {"url (x)", "ident:url ( ident:x )"},
        {"image(url(x))", "fn:image url:x )"},
    });
}

TEST(CssTokenizer, NumbersAndPunctuation) {
    EXPECT_EQ(shown("margin:-.5em 10% +3 1e3px;"), "ident:margin : dim:em pct num dim:px ;");
    EXPECT_EQ(shown("a>b~c{x:y}[t=\"v\"],@media"), "ident:a delim:> ident:b delim:~ ident:c { ident:x : ident:y } [ "
                                                  "ident:t delim:= str:v ] , at:media");
    EXPECT_EQ(shown("--var -x - -1"), "ident:--var ident:-x delim:- num");
}

TEST(CssTokenizer, WrittenStringsReadBack) {
    for (const std::string text : {"plain", "q\"uote", "back\\slash", "line\nbreak", "cr\rff\f", "\xC3\xA9"}) {
        const std::vector<CssToken> tokens = epub::cssTokens(epub::cssStringToken(text));
        ASSERT_EQ(tokens.size(), 1u) << text;
        EXPECT_EQ(tokens[0].type, T::String);
        EXPECT_EQ(tokens[0].value, text);
    }
}

}  // namespace
