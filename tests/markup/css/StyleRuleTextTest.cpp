// The declarations of a style attribute or rule, split as CSS splits them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "markup/css/StyleRuleText.h"
#include "platform/Strings.h"

namespace {

// Splits style text with declarationsOf and compares the resulting list, in order, with the
// expected one. The text goes in as UTF-8 converted by platform::fromUtf8, and both parts of a
// declaration come back through platform::toUtf8.
TEST(StyleRuleText, DeclarationsAreSplitWhereCssSplitsThem) {
    const struct {
        const char* css;
        std::vector<std::string> declarations;  // "property=text"
    } cases[] = {
        {"color: red; margin: 0", {"color=color: red", "margin=margin: 0"}},
        {"  COLOR :red ;;", {"color=COLOR :red"}},
        {"font-family: \"a; b\", c; x: y", {"font-family=font-family: \"a; b\", c", "x=x: y"}},
        {"background: url(a;b.png); x: y", {"background=background: url(a;b.png)", "x=x: y"}},
        {"background: url(\"a;b.png\") /* ; */; x: y", {"background=background: url(\"a;b.png\") /* ; */", "x=x: y"}},
        {"x: f(a; b); y: [c; d]", {"x=x: f(a; b)", "y=y: [c; d]"}},
        {"\\63olor: red", {"color=\\63olor: red"}},
        {"no colon; : x; 1: y; z", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> found;
        // The property is decoded and in lower case, the text as written: "\63olor: red" gives
        // "color=\63olor: red". Pieces without a colon or a valid name yield nothing, so the list
        // may be empty.
        for (const auto& d : epub::declarationsOf(platform::fromUtf8(c.css)))
            found.push_back(platform::toUtf8(d.property) + "=" + platform::toUtf8(d.text));
        EXPECT_EQ(found, c.declarations) << c.css;
    }
}

}  // namespace
