// A difference found by a comparator, with its reason.
#include "tools/CCompareException.h"

CCompareException::CCompareException(const char* message) : message_(message) {}

const char* CCompareException::what() const noexcept {
    return message_.c_str();
}
