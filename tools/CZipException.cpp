// Failure of the zip reader: an archive that cannot be opened.
#include "tools/CZipException.h"

CZipException::CZipException(const char* message) : message_(message) {}

const char* CZipException::what() const noexcept {
    return message_.c_str();
}
