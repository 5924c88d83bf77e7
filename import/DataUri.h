#pragma once
// The image a data: URI of a page carries.
#include <optional>
#include <string>

namespace epubImport {

struct DataUri {
    std::u16string mediaType;  // lower case, without parameters
    std::string bytes;
};

// The media type and the bytes of "data:[type][;param…][;base64],data", base64 or
// percent-encoded; nothing when the URI is malformed. `uri` is a data: URI as the reference
// resolver gives it: without fragment, tabs or line breaks.
std::optional<DataUri> parseDataUri(const std::string& uri);

}  // namespace epubImport
