// The iconv converter and the base64 decoder.
#include "platform/CharsetConverter.h"

#include <gtest/gtest.h>

#include <string>
#include <system_error>

#include "platform/Base64.h"

namespace {

TEST(CharsetConverter, ConvertsSkipsWhatIsInvalidAndGrowsItsOutput) {
    // `unit` is the width in bytes of one code unit of the source encoding, and `skipped` counts
    // units, not bytes: the lone surrogate and the cut-off pair take two bytes each but count as
    // 1.
    struct Case {
        const char* name;
        const char* from;
        std::string input;
        std::size_t unit;
        std::string text;
        std::size_t skipped;
    };
    // Inputs with NUL bytes give their length, or they would end at the first one. "a\x81" "b" is
    // split because the hex escape would otherwise swallow the b.
    const Case cases[] = {
        {"Latin-9", "ISO-8859-15", "\xA4 caf\xE9", 1, "\xE2\x82\xAC caf\xC3\xA9", 0},
        {"undefined Windows-1252 byte", "WINDOWS-1252", "a\x81" "b", 1, "ab", 1},
        {"lone surrogate", "UTF-16LE", std::string("a\0\x00\xD8" "b\0", 6), 2, "ab", 1},
        {"cut-off pair at the end", "UTF-16BE", std::string("\0a\xD8\x3D", 4), 2, "a", 1},
        {"stateful encoding ends in its initial state", "ISO-2022-JP", "\x1B$B$\"\x1B(B", 1, "\xE3\x81\x82", 0},
        {"empty", "KOI8-R", "", 1, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::CharsetConverter converter(c.from, "UTF-8");
        const auto result = converter.convert(c.input, c.unit);
        EXPECT_EQ(result.text, c.text);
        EXPECT_EQ(result.skipped, c.skipped);
    }
    // Each byte becomes three, past any first guess of the output's size.
    platform::CharsetConverter converter("KOI8-R", "UTF-8");
    // 100000 bytes in must give 300000 out, with the unit left at its default.
    const std::string big(100000, '\x95');
    std::string expected;
    for (std::size_t i = 0; i < big.size(); ++i) expected += "\xE2\x88\x99";
    EXPECT_EQ(converter.convert(big).text, expected);
}

TEST(CharsetConverter, AnUnknownEncodingIsASystemError) {
    // The constructor itself throws, before any text is converted.
    EXPECT_THROW(platform::CharsetConverter("X-NO-SUCH-ENCODING", "UTF-8"), std::system_error);
    EXPECT_NO_THROW(platform::CharsetConverter("CP1251", "UTF-8"));
}

TEST(Base64, DecodesTheStandardAlphabetAndRefusesTheRest) {
    struct Case {
        std::string text;
        bool valid;
        std::string bytes;
    };
    // Padding may be missing and white space is passed over. "TWFuT" is refused because its fifth
    // character carries six bits, too few for a byte; "-" belongs to the URL alphabet, and nothing
    // may follow the padding.
    const Case cases[] = {
        {"", true, ""},
        {"TWFu", true, "Man"},
        {"TWE=", true, "Ma"},
        {"TQ==", true, "M"},
        {"TQ", true, "M"},
        {"T W\nF\tu", true, "Man"},
        {"+/+/", true, "\xFB\xFF\xBF"},
        {"AA==", true, std::string(1, '\0')},
        {"TWFuT", false, ""},
        {"TW-u", false, ""},
        {"TQ==TQ", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto decoded = platform::decodeBase64(c.text);
        ASSERT_EQ(decoded.has_value(), c.valid);
        if (decoded) {
            EXPECT_EQ(*decoded, c.bytes);
        }
    }
}

}  // namespace
