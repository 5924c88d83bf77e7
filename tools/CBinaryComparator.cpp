// Byte-for-byte comparison of ordinary entries.
#include "tools/CBinaryComparator.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/Decimal.h"

epub::ComparisonResult CBinaryComparator::Compare(const std::vector<unsigned char>& first,
                                                  const std::vector<unsigned char>& second) const {
    if (first.size() != second.size()) return epub::ComparisonResult::different("Files have different lengths");
    // memcmp settles the common case, equal contents, many times faster than a byte loop.
    if (first.empty() || std::memcmp(first.data(), second.data(), first.size()) == 0)
        return epub::ComparisonResult::equal();
    const auto difference = std::mismatch(first.begin(), first.end(), second.begin());
    return epub::ComparisonResult::different(
        "Difference in byte " +
        platform::decimal(static_cast<unsigned long long>(difference.first - first.begin())));
}
