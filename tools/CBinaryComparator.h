/*
 * Compares two buffers by length, then by content.
 */
#pragma once
// Byte-for-byte comparison of ordinary entries.
#include "tools/CComparator.h"

class CBinaryComparator : public CComparator {
public:
    // Offsets count from 0: "ab" against "ac" reports byte 1.
    epub::ComparisonResult Compare(const std::vector<unsigned char>& first,
                                   const std::vector<unsigned char>& second) const override;
};
