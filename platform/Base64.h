#pragma once
// Decoding base64 text (RFC 4648, the standard alphabet) into bytes.
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The bytes the text encodes; white space is skipped, padding is optional. Nothing when the text
// holds another character or stops part-way through a byte.
std::optional<std::string> decodeBase64(std::string_view text);

}  // namespace platform
