#pragma once
// Failure of the zip reader: an archive that cannot be opened.
#include <exception>
#include <string>

class CZipException : public std::exception {
public:
    explicit CZipException(const char* message);
    CZipException(const CZipException& other) = default;
    ~CZipException() override = default;
    const char* what() const noexcept override;

private:
    std::string message_;
};
