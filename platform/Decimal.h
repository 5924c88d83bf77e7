#pragma once
// Whole numbers as decimal text, independent of the locale.
#include <cstddef>
#include <string>

namespace platform {

// The digits of `number`, with leading zeros up to `minimumDigits`.
std::string decimal(unsigned long long number, std::size_t minimumDigits = 1);
std::u16string wideDecimal(unsigned long long number, std::size_t minimumDigits = 1);

}  // namespace platform
