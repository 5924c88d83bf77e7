#pragma once
// Two books are not equal, or an entry could not be read for the comparison.
#include <exception>
#include <string>

namespace epub {

class CEPubCompareException : public std::exception {
public:
    explicit CEPubCompareException(const char* message);
    CEPubCompareException(const CEPubCompareException& other) = default;
    ~CEPubCompareException() override = default;
    const char* what() const noexcept override;

private:
    std::string message_;
};

}  // namespace epub
