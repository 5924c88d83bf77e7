#pragma once
// Percent-decoding of URL text, the one decoding every reader of references uses.
#include <string>
#include <string_view>

namespace platform {

// Every "%" followed by two hexadecimal digits becomes the byte of that value, "%00" included;
// any other "%" stays as written, and so does everything else ("+" included). Decodes once:
// "%2520" gives "%20".
std::string percentDecoded(std::string_view text);

}  // namespace platform
