// Reads the reproducible-builds time stamp SOURCE_DATE_EPOCH, refusing a malformed one.
#include "platform/SourceDateEpoch.h"

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <string>
#include <system_error>

namespace platform {

namespace {

// Turns the text of an environment variable into an optional count of seconds. Unset or empty text
// gives no value, while malformed text ends in an exception that quotes it.
const char variableName[] = "SOURCE_DATE_EPOCH";

[[noreturn]] void refuse(const char* value) {
    throw std::system_error(EINVAL, std::generic_category(),
                            std::string(variableName) + " is not a number of seconds: \"" + value + "\"");
}

}  // namespace

std::optional<std::time_t> parseSourceDateEpoch(const char* value) {
    if (!value || !*value) return std::nullopt;
    constexpr std::time_t largest = std::numeric_limits<std::time_t>::max();
    std::time_t seconds = 0;
    for (const char* c = value; *c; ++c) {
        if (*c < '0' || *c > '9') refuse(value);
        const int digit = *c - '0';
        // Tested before the multiplication, because signed overflow is undefined. With a 64-bit
        // time_t, 922337203685477580 followed by 7 just fits, and followed by 8 is refused.
        if (seconds > (largest - digit) / 10) refuse(value);
        seconds = seconds * 10 + digit;
    }
    return seconds;
}

std::optional<std::time_t> sourceDateEpoch() { return parseSourceDateEpoch(std::getenv(variableName)); }

}  // namespace platform
