#pragma once
// Whether the first bytes of a file are those of the picture type its extension names, so that
// a page or a text file named like a picture never goes into a book as one.
#include <string>
#include <string_view>

namespace epub {

// Why `head`, the first bytes of a file (platform::kCopyHeadBytes of them, or all of a shorter file), is no picture
// of the type of `lowerExtension`; empty when it is one, or when the extension is no picture's.
std::u16string pictureMismatch(const std::string& lowerExtension, std::string_view head);

}  // namespace epub
