// Byte-for-byte comparison of ordinary entries.
#include "tools/CBinaryComparator.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/Decimal.h"
#include "tools/CCompareException.h"

void CBinaryComparator::Compare(const std::vector<unsigned char>& first,
                                const std::vector<unsigned char>& second) const {
    if (first.size() != second.size()) throw CCompareException("Files have different lengths");
    // memcmp settles the common case, equal contents, many times faster than a byte loop.
    if (first.empty() || std::memcmp(first.data(), second.data(), first.size()) == 0) return;
    const auto difference = std::mismatch(first.begin(), first.end(), second.begin());
    if (difference.first != first.end()) {
        const std::string message =
            "Difference in byte " + platform::decimal(static_cast<unsigned long long>(difference.first - first.begin()));
        throw CCompareException(message.c_str());
    }
}
