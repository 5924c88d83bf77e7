#pragma once
// The text-file writer: the bytes are written as they are, except that every LF becomes CR LF.
#include <string>

namespace platform {

// The bytes the writer writes for `text`: every LF as CR LF.
std::string withCrLf(const std::string& text);

// Creates or replaces the file with `bytes` as they are. Returns false when it cannot be opened
// or fully written; the file then keeps what it held before.
bool writeWholeFile(const std::u16string& path, const std::string& bytes);

// Makes the file `path`, which must not exist yet, holding `bytes` as they are, readable and
// writable by its owner only: one file made, none renamed. False (errno set, EEXIST when there
// is a file already) when it cannot be made or written whole; nothing of it is then left.
bool writeNewFile(const std::u16string& path, const std::string& bytes);

// writeWholeFile of withCrLf(bytes).
bool writeCrLfFile(const std::u16string& path, const std::string& bytes);

}  // namespace platform
