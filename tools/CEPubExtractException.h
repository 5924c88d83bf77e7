#pragma once
// An image entry could not be read or written while extracting a book.
#include <exception>
#include <string>

namespace epub {

class CEPubExtractException : public std::exception {
public:
    CEPubExtractException();
    CEPubExtractException(const CEPubExtractException& other) = default;
    ~CEPubExtractException() override = default;
    const char* what() const noexcept override;

private:
    std::string message_;
};

}  // namespace epub
