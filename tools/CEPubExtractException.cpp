// An image entry could not be read or written while extracting a book.
#include "tools/CEPubExtractException.h"

namespace epub {

namespace {
constexpr char kMessage[] = "Can't extract entry from zip";
}

CEPubExtractException::CEPubExtractException(const std::string& detail)
    : message_(std::string(kMessage) + ": " + detail) {}

const char* CEPubExtractException::what() const noexcept {
    return message_.c_str();
}

}  // namespace epub
