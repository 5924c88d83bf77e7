#pragma once
// Why a file a page refers to was left out, when adding it to the book failed.
#include <string>

namespace epubImport {

// Must be called from a catch block: the reason of a refused file (too large, not what its name
// says), else `failed` followed by the failure's message. An interruption is no such failure and
// goes on up (epubCancel), as does anything that is no book exception.
std::u16string leftOutReason(const char16_t* failed);

}  // namespace epubImport
