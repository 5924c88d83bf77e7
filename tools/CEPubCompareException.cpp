// Two books are not equal, or an entry could not be read for the comparison.
#include "tools/CEPubCompareException.h"

namespace epub {

CEPubCompareException::CEPubCompareException(const char* message) : message_(message) {}

const char* CEPubCompareException::what() const noexcept {
    return message_.c_str();
}

}  // namespace epub
