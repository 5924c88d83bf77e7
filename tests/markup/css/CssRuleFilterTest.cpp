// Rules whose selectors name a class or an id starting with a digit go, as browsers drop them;
// everything else of the sheet stays as written.
#include <gtest/gtest.h>

#include "markup/css/CssRuleFilter.h"

namespace {

// Gives the filter whole sheets and compares the whole result, so the table fixes both which rules
// go and the exact text left around them. A dropped rule goes from its selector to its closing
// brace, and the white space on both sides stays.
TEST(CssRuleFilter, DropsOnlyTheRulesBrowsersIgnore) {
    struct Case {
        const char* in;
        const char* out;
    };
    // One such name costs the whole selector list: "h1, #2col { x: y } h2 …" leaves " h2 …",
    // without h1. Digits after a dot in numbers, strings and comments are no names, and an escaped
    // digit such as \31 is a valid one.
    const Case cases[] = {
        {"ul ul { a: b; }\n\nol.1 {\n\tlist-style-type: decimal;\n}\np { c: d }", "ul ul { a: b; }\n\n\np { c: d }"},
        {"h1, #2col { x: y } h2 { z: 0.5em }", " h2 { z: 0.5em }"},
        {"p { margin: .5em 1.5em } a.x1 { b: c }", "p { margin: .5em 1.5em } a.x1 { b: c }"},
        {"@media print { ol.1 { a: b } p { c: d } } q { e: f }", "@media print {  p { c: d } } q { e: f }"},
        {"@media (min-width: 1.5em) { p { a: b } }", "@media (min-width: 1.5em) { p { a: b } }"},
        {"@keyframes k { 12.5% { a: b } }", "@keyframes k { 12.5% { a: b } }"},
        {"a[title=\".1\"] { a: b } /* ol.1 {} */ .\\31 x { c: d }",
         "a[title=\".1\"] { a: b } /* ol.1 {} */ .\\31 x { c: d }"},
        {"@import url(\"a.css\"); li:nth-child(2n+1) { a: b }", "@import url(\"a.css\"); li:nth-child(2n+1) { a: b }"},
        {"#\\32 col, .\\31 x { a: b } a[href$=\".1\"]:not(.x) { c: d }",
         "#\\32 col, .\\31 x { a: b } a[href$=\".1\"]:not(.x) { c: d }"},
        {"p { content: \"}\" } ol.1 { a: \"{\" } q { b: c }", "p { content: \"}\" }  q { b: c }"},
        {"ol.1 { unclosed", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(c.out, epub::dropRulesWithDigitNames(c.in)) << c.in;
}

}  // namespace
