#pragma once
// An image entry could not be read or written while extracting a book.
#include <exception>
#include <string>

namespace epub {

class CEPubExtractException : public std::exception {
public:
    // "Can't extract entry from zip: " followed by `detail` (the entry, the book, the reason).
    explicit CEPubExtractException(const std::string& detail);
    CEPubExtractException(const CEPubExtractException& other) = default;
    ~CEPubExtractException() override = default;
    const char* what() const noexcept override;

private:
    std::string message_;
};

}  // namespace epub
