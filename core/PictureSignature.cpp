// The signatures of the picture types, checked against a file's first bytes.
#include "core/PictureSignature.h"

namespace epub {

namespace {

struct Signature {
    const char* extension;
    const char16_t* name;
    std::string_view bytes[2];  // either one; the second may be empty
};

using namespace std::string_view_literals;

const Signature kSignatures[] = {
    {"jpg", u"JPEG", {"\xFF\xD8\xFF"sv, {}}},
    {"jpeg", u"JPEG", {"\xFF\xD8\xFF"sv, {}}},
    {"png", u"PNG", {"\x89PNG\r\n\x1A\n"sv, {}}},
    {"gif", u"GIF", {"GIF87a"sv, "GIF89a"sv}},
    {"bmp", u"BMP", {"BM"sv, {}}},
    {"tif", u"TIFF", {"II*\0"sv, "MM\0*"sv}},
    {"tiff", u"TIFF", {"II*\0"sv, "MM\0*"sv}},
};

// SVG is XML text: after an optional byte-order mark and white space comes its first tag, and a
// text file in an 8-bit or UTF-8 encoding holds no NUL byte.
bool looksLikeSvg(std::string_view head) {
    if (head.substr(0, 2) == "\xFF\xFE"sv || head.substr(0, 2) == "\xFE\xFF"sv) return true;
    if (head.substr(0, 3) == "\xEF\xBB\xBF"sv) head.remove_prefix(3);
    if (head.find('\0') != std::string_view::npos) return false;
    const std::size_t start = head.find_first_not_of(" \t\r\n");
    return start != std::string_view::npos && head[start] == '<';
}

}  // namespace

std::u16string pictureMismatch(const std::string& lowerExtension, std::string_view head) {
    if (lowerExtension == "svg")
        return looksLikeSvg(head) ? std::u16string() : u"its bytes are not the XML text of an SVG picture";
    for (const Signature& signature : kSignatures) {
        if (lowerExtension != signature.extension) continue;
        for (const std::string_view bytes : signature.bytes)
            if (!bytes.empty() && head.substr(0, bytes.size()) == bytes) return {};
        return u"its bytes are not those of a " + std::u16string(signature.name) + u" picture";
    }
    return {};
}

}  // namespace epub
