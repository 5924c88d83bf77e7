// SOURCE_DATE_EPOCH: digits are the seconds of every entry time, anything else is refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <system_error>

#include "platform/SourceDateEpoch.h"

namespace {

// Null is what getenv gives for an unset variable; it and the empty string both mean that no time
// is set, which differs from "0", a real time.
TEST(SourceDateEpoch, DigitsAreSecondsAndNothingIsUnset) {
    struct Case {
        const char* value;
        std::optional<std::time_t> seconds;
    };
    // Leading zeros do not change the value, and the last row is the largest signed 64-bit number,
    // 2^63 - 1.
    const Case cases[] = {
        {nullptr, std::nullopt},
        {"", std::nullopt},
        {"0", 0},
        {"1700000000", 1700000000},
        {"0001700000000", 1700000000},
        {"9223372036854775807", 9223372036854775807},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::parseSourceDateEpoch(c.value), c.seconds) << (c.value ? c.value : "(unset)");
}

TEST(SourceDateEpoch, AnythingElseIsRefusedNamingTheValue) {
    // The value one past the largest, 9223372036854775808, is refused rather than cut down to fit,
    // and so is "17e8", though it would equal 1700000000.
    const char* cases[] = {"-1", "+5", " 1700000000", "1700000000 ", "17e8", "1.5", "now",
                           "9223372036854775808", "99999999999999999999999"};
    for (const char* value : cases) {
        // EXPECT_THROW would check the type alone; the error code and the message matter too.
        try {
            platform::parseSourceDateEpoch(value);
            ADD_FAILURE() << value << " was taken";
        } catch (const std::system_error& e) {
            EXPECT_EQ(e.code(), std::errc::invalid_argument) << value;
            // The value stands in quotes in the message, so that a stray blank as in "1700000000 "
            // can be seen.
            EXPECT_NE(std::string(e.what()).find(std::string("SOURCE_DATE_EPOCH") + " is not a number of seconds: \"" +
                                                 value + "\""),
                      std::string::npos)
                << e.what();
        }
    }
}

TEST(SourceDateEpoch, ReadsTheEnvironment) {
    const char* saved = std::getenv("SOURCE_DATE_EPOCH");
    // Copied, because the pointer from getenv may no longer hold the old value once setenv has
    // run.
    const std::string keep = saved ? saved : "";
    ::setenv("SOURCE_DATE_EPOCH", "1234", 1);
    EXPECT_EQ(platform::sourceDateEpoch(), std::optional<std::time_t>(1234));
    ::unsetenv("SOURCE_DATE_EPOCH");
    EXPECT_EQ(platform::sourceDateEpoch(), std::nullopt);
    // Without a saved value the variable is already unset, as it was at the start.
    if (saved) ::setenv("SOURCE_DATE_EPOCH", keep.c_str(), 1);
}

}  // namespace
