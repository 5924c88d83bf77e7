// Percent-decoding: every valid escape once, NUL included, anything else as written.
#include <gtest/gtest.h>

#include <string>

#include "platform/PercentDecoding.h"

namespace {

TEST(PercentDecoding, DecodesEveryValidEscapeOnceAndKeepsTheRest) {
    struct Case {
        const char* input;
        std::string expected;
    };
    const Case cases[] = {
        {"pics/a%20b.jpg", "pics/a b.jpg"},
        {"a+b.jpg", "a+b.jpg"},
        {"%41%62%7e%7E", "Ab~~"},
        {"caf%C3%A9.png", "caf\xC3\xA9.png"},
        {"x.jpg?q=%20#f%2f", "x.jpg?q= #f/"},
        {"%2520", "%20"},                               // once only
        {"a%00b", std::string("a\0b", 3)},              // the caller decides what a NUL means
        {"100%", "100%"},                               // cut short at the end
        {"%4", "%4"},
        {"%zz%g1%1g%", "%zz%g1%1g%"},                   // not hexadecimal
        {"%%41", "%A"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::percentDecoded(c.input), c.expected) << c.input;
}

}  // namespace
