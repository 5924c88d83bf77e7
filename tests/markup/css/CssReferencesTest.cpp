// The references of a style sheet, found and replaced without touching the rest of its text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "markup/css/CssReferences.h"

namespace {

using epub::CssRewrite;

// Each reference becomes "<" + url + ">" (or "<@" + url + ">" for an import); "drop.png" and
// "drop.css" are dropped, "keep" ones kept.
std::string rewrite(const std::string& css, std::vector<std::string>* seen = nullptr) {
    return epub::rewriteCssReferences(css, [seen](const std::string& url, bool isImport) {
        if (seen) seen->push_back((isImport ? "@" : "") + url);
        if (url.rfind("drop", 0) == 0) return CssRewrite{CssRewrite::Action::Drop, {}};
        if (url.rfind("keep", 0) == 0) return CssRewrite{};
        return CssRewrite{CssRewrite::Action::Replace, "new/" + url};
    });
}

TEST(CssReferences, FindsAndReplacesOnlyReferences) {
    struct Case {
        const char* css;
        const char* rewritten;
    };
    const Case cases[] = {
        {"a{background:url(x.png)}", "a{background:url(\"new/x.png\")}"},
        {"a{background:URL( 'x y.png' ) top}", "a{background:url(\"new/x y.png\") top}"},
        {"a{b:url(\"q\\\"uote.png\")}", "a{b:url(\"new/q\\\"uote.png\")}"},
        {"@import \"a.css\" screen;", "@import url(\"new/a.css\") screen;"},
        {"@IMPORT url(a.css);", "@IMPORT url(\"new/a.css\");"},
        {"@import 'drop.css' print; p{}", " p{}"},
        {"a{b:url(drop.png) repeat}", "a{b:none repeat}"},
        {"a{b:url(keep.png)}", "a{b:url(keep.png)}"},
        {"/* url(x.png) @import 'a.css'; */p{}", "/* url(x.png) @import 'a.css'; */p{}"},
        {"p{content:\"url(x.png)\"}", "p{content:\"url(x.png)\"}"},
        {"p{font-family:myurl(x)}", "p{font-family:myurl(x)}"},
        {"@importance{}", "@importance{}"},
        // Escapes are decoded before the URL is handed over, in every form of url() and @import.
        {"a{b:url(\"\\61 .png\")}", "a{b:url(\"new/a.png\")}"},
        {"a{b:url(\\61 .png)}", "a{b:url(\"new/a.png\")}"},
        {"a{b:\\75rl(x.png)}", "a{b:url(\"new/x.png\")}"},
        {"@\\69mport '\\61 .css';", "@\\69mport url(\"new/a.css\");"},
        {"a{b:url(  x.png  ) c}", "a{b:url(\"new/x.png\") c}"},
        {"a{b:url(x y.png)}", "a{b:url(x y.png)}"},  // no URL: browsers ignore the declaration
        {"p{content:'url(x.png)' url(y.png)}", "p{content:'url(x.png)' url(\"new/y.png\")}"},
        {"p{content:'it\\'s /*' url(y.png)}", "p{content:'it\\'s /*' url(\"new/y.png\")}"},
        {"@import url('a.css') print;", "@import url(\"new/a.css\") print;"},
        {"@import\"a.css\";", "@import url(\"new/a.css\");"},
        {"a{b:url(drop.png)c}", "a{b:none c}"},
        {"@import 'drop.css' print, \"x;y\";p{}", "p{}"},
        // Unclosed tokens and comments stay as they are, and so does the rest.
        {"a{b:url(x.png", "a{b:url(x.png"},
        {"a{b:url(url(url(", "a{b:url(url(url("},
        {"/* open", "/* open"},
        {"@import", "@import"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(rewrite(c.css), c.rewritten) << c.css;
}

TEST(CssReferences, TellsImportsFromValues) {
    std::vector<std::string> seen;
    rewrite("@import url(a.css); @import \"b.css\"; p{background:url(c.png)} @font-face{src:url(d.ttf)}", &seen);
    EXPECT_EQ(seen, (std::vector<std::string>{"@a.css", "@b.css", "c.png", "d.ttf"}));
}

// A long sheet of unclosed url( tokens is read once, not once per token.
TEST(CssReferences, LongBrokenSheetStaysAsItIs) {
    std::string css;
    for (int i = 0; i < 100000; ++i) css += "url(";
    EXPECT_EQ(rewrite(css), css);
}

}  // namespace
