#pragma once
// The reproducible-builds time stamp: seconds since 1970 (UTC) given in SOURCE_DATE_EPOCH.
#include <ctime>
#include <optional>

namespace platform {

// nullopt for an unset or empty value; its seconds for a decimal number of digits alone;
// std::system_error (EINVAL) with the text in its message for anything else (a sign, spaces,
// letters, a number too large for time_t), as the convention asks tools to refuse such a value.
std::optional<std::time_t> parseSourceDateEpoch(const char* value);

// parseSourceDateEpoch of the process environment's SOURCE_DATE_EPOCH.
std::optional<std::time_t> sourceDateEpoch();

}  // namespace platform
