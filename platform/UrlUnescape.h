#pragma once
// Stand-in for the URL unescaping applied to image references of imported pages.
#include <string>

namespace platform {

// Every "%" followed by two hexadecimal digits becomes that byte; everything else, "+"
// included, stays. Any length. "%00" stays as it is: a NUL byte cannot be part of a path.
std::string urlUnescape(const std::string& text);

}  // namespace platform
