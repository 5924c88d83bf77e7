// An image entry could not be read or written while extracting a book.
#include "tools/CEPubExtractException.h"

namespace epub {

CEPubExtractException::CEPubExtractException() : message_("Can't extract entry from zip") {}

const char* CEPubExtractException::what() const noexcept {
    return message_.c_str();
}

}  // namespace epub
