// Whole numbers as decimal text, independent of the locale.
#include "platform/Decimal.h"

namespace platform {

// Digits are collected lowest first and reversed at the end; the wide form copies that ASCII
// result character by character, so both pad alike.
std::string decimal(unsigned long long number, std::size_t minimumDigits) {
    std::string digits;
    do {
        digits.push_back(static_cast<char>('0' + number % 10));
        number /= 10;
    } while (number != 0);
    // Padding goes at the back before the reversal: 7 with three digits is "700" here, returned as
    // "007".
    if (digits.size() < minimumDigits) digits.append(minimumDigits - digits.size(), '0');
    return std::string(digits.rbegin(), digits.rend());
}

std::u16string wideDecimal(unsigned long long number, std::size_t minimumDigits) {
    const std::string digits = decimal(number, minimumDigits);
    return std::u16string(digits.begin(), digits.end());
}

}  // namespace platform
