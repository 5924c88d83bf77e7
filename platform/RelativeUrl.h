#pragma once
// Stand-in for the path-to-URL conversion used for the references in content.opf and toc.ncx.
#include <string>

namespace platform {

// Backslashes become "/"; every byte of the UTF-8 form outside the RFC 3986 unreserved
// characters and "/" is percent-encoded (upper-case hex). The "file:" scheme is not included.
std::u16string relativeUrl(const std::u16string& relativePath);

}  // namespace platform
