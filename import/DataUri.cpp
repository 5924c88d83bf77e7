// The image a data: URI of a page carries.
#include "import/DataUri.h"

#include "platform/Base64.h"
#include "platform/Strings.h"

namespace epubImport {

namespace {

const std::string kScheme = "data:";
const std::string kBase64Parameter = ";base64";

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Every "%XX" becomes its byte, NUL included: image data is no path.
std::string percentDecoded(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

}  // namespace

bool isDataUri(const std::u16string& reference) {
    return platform::asciiLower(reference.substr(0, kScheme.size())) == platform::fromUtf8(kScheme);
}

std::optional<DataUri> parseDataUri(const std::u16string& reference) {
    if (!isDataUri(reference)) return std::nullopt;
    const std::string uri = platform::toUtf8(reference);
    const std::size_t comma = uri.find(',');
    if (comma == std::string::npos) return std::nullopt;
    const std::string header = platform::asciiLower(uri.substr(kScheme.size(), comma - kScheme.size()));
    const bool base64 = header.size() >= kBase64Parameter.size() &&
                        header.compare(header.size() - kBase64Parameter.size(), kBase64Parameter.size(),
                                       kBase64Parameter) == 0;
    std::string type = header.substr(0, header.find(';'));
    while (!type.empty() && type.back() == ' ') type.pop_back();
    while (!type.empty() && type.front() == ' ') type.erase(0, 1);
    std::string data = percentDecoded(uri.substr(comma + 1));
    if (base64) {
        std::optional<std::string> decoded = platform::decodeBase64(data);
        if (!decoded) return std::nullopt;
        data = std::move(*decoded);
    }
    return DataUri{platform::fromUtf8(type), std::move(data)};
}

}  // namespace epubImport
