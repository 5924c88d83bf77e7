#pragma once
// The image a data: URI of a page carries.
#include <optional>
#include <string>

namespace epubImport {

struct DataUri {
    std::u16string mediaType;  // lower case, without parameters
    std::string bytes;
};

// Whether the reference is a data: URI at all (the scheme in any letter case).
bool isDataUri(const std::u16string& reference);

// The media type and the bytes of "data:[type][;param…][;base64],data", base64 or
// percent-encoded; nothing when the URI is malformed.
std::optional<DataUri> parseDataUri(const std::u16string& reference);

}  // namespace epubImport
