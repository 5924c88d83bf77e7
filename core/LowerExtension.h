#pragma once
// The extension of a path's file name, in lower case.
#include <string>

namespace epub {

// The extension of the path's file name without its dot, ASCII letters lower-cased;
// empty when the file name has none ("README", "book.").
std::string lowerExtension(const std::u16string& path);

}  // namespace epub
