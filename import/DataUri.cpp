// The image a data: URI of a page carries.
#include "import/DataUri.h"

#include "platform/Base64.h"
#include "platform/PercentDecoding.h"
#include "platform/Strings.h"

namespace epubImport {

namespace {

const std::string kScheme = "data:";
const std::string kBase64Parameter = ";base64";

}  // namespace

std::optional<DataUri> parseDataUri(const std::string& uri) {
    // A URI shorter than the scheme gives a shorter substring, which just compares unequal;
    // "DATA:" matches.
    if (platform::asciiLower(uri.substr(0, kScheme.size())) != kScheme) return std::nullopt;
    const std::size_t comma = uri.find(',');
    if (comma == std::string::npos) return std::nullopt;
    const std::string header = platform::asciiLower(uri.substr(kScheme.size(), comma - kScheme.size()));
    // The marker counts only at the very end of the header: "image/png;base64" has it,
    // "image/png;base64;x=1" does not.
    const bool base64 = header.size() >= kBase64Parameter.size() &&
                        header.compare(header.size() - kBase64Parameter.size(), kBase64Parameter.size(),
                                       kBase64Parameter) == 0;
    // Without a ';' the find gives npos and the whole header is the type; "data:,x" leaves it
    // empty.
    std::string type = header.substr(0, header.find(';'));
    while (!type.empty() && type.back() == ' ') type.pop_back();
    while (!type.empty() && type.front() == ' ') type.erase(0, 1);
    // Escapes go first, because Base64 text may carry its own characters escaped, such as "%2B"
    // for '+' or "%3D" for '='.
    std::string data = platform::percentDecoded(uri.substr(comma + 1));
    if (base64) {
        std::optional<std::string> decoded = platform::decodeBase64(data);
        if (!decoded) return std::nullopt;
        data = std::move(*decoded);
    }
    return DataUri{platform::fromUtf8(type), std::move(data)};
}

}  // namespace epubImport
