#pragma once
// Decides whether the contents of two zip entries of the same name are equal.
#include <vector>

class CComparator {
public:
    // Returns when equal; raises CCompareException with the reason otherwise.
    virtual void Compare(const std::vector<unsigned char>& first,
                         const std::vector<unsigned char>& second) const = 0;
    virtual ~CComparator() = default;
};
