/*
 * Pins the conversions between UTF-8 and UTF-16 and the helpers for case and white space. Valid
 * text has to come through in both directions, NUL included. Malformed input gives an empty
 * string, never the part before the error, so a caller who must tell it from empty input has to
 * look at the input as well. The case helpers change ASCII letters alone and leave other
 * characters as they are.
 */
#include <gtest/gtest.h>

#include "platform/Strings.h"

namespace {

struct RoundTrip {
    const char* utf8;
    std::u16string utf16;
};

TEST(Strings, ValidTextConvertsBothWays) {
    // U+1F600 is four bytes in UTF-8 and the pair D83D DE00 in UTF-16; U+10FFFF is the last code
    // point there is.
    const RoundTrip cases[] = {
        {"", u""},
        {"plain ASCII", u"plain ASCII"},
        {"Caf\xC3\xA9", u"Caf\u00E9"},
        {"\xE2\x82\xAC 5", u"\u20AC 5"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},  // needs a surrogate pair
        {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::fromUtf8(c.utf8), c.utf16) << c.utf8;
        EXPECT_EQ(platform::toUtf8(c.utf16), c.utf8) << c.utf8;
    }
    // The length is given because a string built from the bare literal would end at the NUL.
    const std::string withNul("a\0b", 3);
    EXPECT_EQ(platform::fromUtf8(withNul), std::u16string(u"a\0b", 3));
    EXPECT_EQ(platform::toUtf8(std::u16string(u"a\0b", 3)), withNul);
}

TEST(Strings, InvalidUtf8GivesEmpty) {
    // Overlong forms are refused although they could be computed: C0 AF would give 2F, a second
    // spelling of "/". "ok\xC3" shows that the valid start is dropped too.
    const char* cases[] = {
        "\x80",              // lone continuation byte
        "ok\xC3",            // truncated sequence
        "\xC3(",             // bad continuation
        "\xC0\xAF",          // overlong "/"
        "\xE0\x80\xAF",      // overlong, three bytes
        "\xED\xA0\x80",      // encoded surrogate
        "\xF4\x90\x80\x80",  // past U+10FFFF
        "\xF8\x88\x80\x80\x80",
        "\xFF",
    };
    for (const char* c : cases) EXPECT_EQ(platform::fromUtf8(c), u"") << c;
}

TEST(Strings, InvalidUtf16GivesEmpty) {
    const std::u16string cases[] = {
        std::u16string(1, u'\xD800'),
        u"x" + std::u16string(1, u'\xDC00'),
        std::u16string(1, u'\xD83D') + u"x",
        u"tail" + std::u16string(1, u'\xDBFF'),
    };
    for (const auto& c : cases) EXPECT_EQ(platform::toUtf8(c), "");
}

TEST(Strings, AsciiLowerTouchesOnlyAsciiLetters) {
    EXPECT_EQ(platform::asciiLower(std::string("ABC xyz 09 [@]")), "abc xyz 09 [@]");
    // The bytes C3 89 are a capital E with acute; only the T between them changes.
    EXPECT_EQ(platform::asciiLower(std::string("\xC3\x89T\xC3\x89")), "\xC3\x89t\xC3\x89");
    EXPECT_EQ(platform::asciiLower(std::u16string(u"\u00C9DITION \u0130Z")), u"\u00C9dition \u0130z");
    EXPECT_TRUE(platform::equalsInAsciiLower("ScRiPt", "script"));
    EXPECT_FALSE(platform::equalsInAsciiLower("SCRIPTS", "script"));
    EXPECT_FALSE(platform::equalsInAsciiLower("\xC3\x89T\xC3\x89", "\xC3\xa9t\xC3\xa9"));
}

TEST(Strings, CollapsedWhiteSpaceIsOneSpaceBetweenWordsAndNoneAround) {
    const struct {
        std::u16string_view text;
        std::u16string_view collapsed;
    } cases[] = {
        {u"", u""},
        {u" \t\r\n\f", u""},
        {u"\n  two\t\fwords \r\n", u"two words"},
        {u"a\u00A0 b", u"a\u00A0 b"},  // a no-break space is no white space of HTML's
    };
    for (const auto& c : cases) EXPECT_EQ(platform::collapsedWhiteSpace(c.text), c.collapsed);
}

}  // namespace
