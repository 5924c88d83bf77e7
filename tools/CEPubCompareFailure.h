#pragma once
// Two books could not be compared, although both could be opened (a package document too large
// to read whole).
#include <stdexcept>
#include <string>

namespace epub {

class CEPubCompareFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace epub
