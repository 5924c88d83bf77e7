#pragma once
// The text-file writer: the bytes are written as they are, except that every LF becomes CR LF.
#include <string>

namespace platform {

// Creates or replaces the file. Returns false when it cannot be opened or fully written; the
// file then keeps what it held before.
bool writeCrLfFile(const std::u16string& path, const std::string& bytes);

}  // namespace platform
