#pragma once
// A difference found by a comparator, with its reason.
#include <exception>
#include <string>

class CCompareException : public std::exception {
public:
    explicit CCompareException(const char* message);
    CCompareException(const CCompareException& other) = default;
    ~CCompareException() override = default;
    const char* what() const noexcept override;

private:
    std::string message_;
};
