/*
 * Checks that urlUnescape decodes valid escapes in one pass and keeps the rest as written. Unlike
 * percentDecoded, it also leaves "%00" in place.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/UrlUnescape.h"
#include "support/TestSupport.h"

namespace {

class UrlUnescapeTest : public testsupport::PrivateTempTest {};

TEST_F(UrlUnescapeTest, DecodesEveryEscapeAndKeepsTheRest) {
    struct Case {
        const char* input;
        std::string expected;
    };
    // In "%2520" the "%25" gives "%", and the "20" after it is not read again as part of an
    // escape.
    const Case cases[] = {
        {"pics/a%20b.jpg", "pics/a b.jpg"},
        {"a+b.jpg", "a+b.jpg"},
        {"%41%62%7e%7E", "Ab~~"},
        {"caf%C3%A9.png", "caf\xC3\xA9.png"},
        {"x.jpg?q=%20#f%2f", "x.jpg?q= #f/"},
        {"%2520", "%20"},                  // decoded once only
        {"100%", "100%"},                  // escape cut short at the end
        {"%4", "%4"},
        {"%zz%g1%1g", "%zz%g1%1g"},        // not hexadecimal
        {"a%00.png.jpg", "a%00.png.jpg"},  // a NUL would end the path early
        {"%", "%"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::urlUnescape(c.input), c.expected) << c.input;
}

TEST_F(UrlUnescapeTest, LongPathsAreDecodedWhole) {
    std::string input;
    std::string expected;
    // The input grows to 20,900 characters, far more than a usual path buffer holds, so cutting it
    // at a fixed size would show.
    for (int i = 0; i < 2000; ++i) {
        input += "dir%20" + std::to_string(i) + "/";
        expected += "dir " + std::to_string(i) + "/";
    }
    // An escape near the very end shows that decoding goes on to the last character.
    input += "last%2Ejpg";
    expected += "last.jpg";
    EXPECT_EQ(platform::urlUnescape(input), expected);
}

}  // namespace
