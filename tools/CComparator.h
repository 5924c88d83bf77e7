#pragma once
// Decides whether the contents of two zip entries of the same name are equal.
#include <vector>

#include "tools/ComparisonResult.h"

class CComparator {
public:
    // Equal, or Different with the reason; a comparator never fails.
    virtual epub::ComparisonResult Compare(const std::vector<unsigned char>& first,
                                           const std::vector<unsigned char>& second) const = 0;
    virtual ~CComparator() = default;
};
