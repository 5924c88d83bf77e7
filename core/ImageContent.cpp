// What a picture file's bytes say it is, whatever its name: its type, and whether it moves.
#include "core/ImageContent.h"

#include <array>
#include <cstdint>
#include <fstream>

#include "platform/Strings.h"

namespace epub {

namespace {

// How much of a file is read to know its type: SVG files may start with a long document type
// declaration (drawing programs declare their entities there) before the svg element.
constexpr std::size_t kHeadBytes = 64 << 10;

const std::string_view kPngSignature("\x89PNG\r\n\x1a\n", 8);

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Whether the first element of an XML text is svg (in any namespace prefix), past the XML
// declaration, processing instructions, comments and the document type declaration.
bool startsAsSvg(std::string_view text) {
    if (startsWith(text, "\xEF\xBB\xBF")) text.remove_prefix(3);
    for (;;) {
        while (!text.empty() && isXmlSpace(text.front())) text.remove_prefix(1);
        std::size_t end;
        if (startsWith(text, "<?")) {
            end = text.find("?>");
            if (end == std::string_view::npos) return false;
            text.remove_prefix(end + 2);
        } else if (startsWith(text, "<!--")) {
            end = text.find("-->");
            if (end == std::string_view::npos) return false;
            text.remove_prefix(end + 3);
        } else if (startsWith(text, "<!")) {
            // A document type declaration, its internal subset in brackets.
            int depth = 0;
            for (end = 2; end < text.size(); ++end) {
                if (text[end] == '[') ++depth;
                if (text[end] == ']') --depth;
                if (text[end] == '>' && depth <= 0) break;
            }
            if (end >= text.size()) return false;
            text.remove_prefix(end + 1);
        } else {
            break;
        }
    }
    if (!startsWith(text, "<")) return false;
    std::size_t nameEnd = 1;
    while (nameEnd < text.size() && !isXmlSpace(text[nameEnd]) && text[nameEnd] != '>' && text[nameEnd] != '/')
        ++nameEnd;
    if (nameEnd >= text.size()) return false;
    const std::string_view name = text.substr(1, nameEnd - 1);
    const std::size_t colon = name.rfind(':');
    return (colon == std::string_view::npos ? name : name.substr(colon + 1)) == "svg";
}

std::ifstream openFile(const std::u16string& path) {
    return std::ifstream(platform::toUtf8(path), std::ios::binary);
}

std::uint32_t bigEndian32(const unsigned char* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) | bytes[3];
}

// A GIF holds one image descriptor per frame; blocks are walked, their data skipped.
bool isAnimatedGif(std::ifstream& in) {
    unsigned char screen[13];
    if (!in.read(reinterpret_cast<char*>(screen), sizeof screen)) return false;
    const auto colorTableBytes = [](unsigned char packed) {
        return (packed & 0x80) ? 3 * (2 << (packed & 0x07)) : 0;
    };
    in.seekg(colorTableBytes(screen[10]), std::ios::cur);
    const auto skipSubBlocks = [&in] {
        for (int size; (size = in.get()) > 0;) in.seekg(size, std::ios::cur);
    };
    int frames = 0;
    for (int introducer; (introducer = in.get()) != std::char_traits<char>::eof();) {
        if (introducer == 0x2C) {
            if (++frames > 1) return true;
            unsigned char descriptor[9];
            if (!in.read(reinterpret_cast<char*>(descriptor), sizeof descriptor)) return false;
            in.seekg(colorTableBytes(descriptor[8]) + 1, std::ios::cur);  // + the LZW code size
            skipSubBlocks();
        } else if (introducer == 0x21) {
            in.get();  // the extension's label
            skipSubBlocks();
        } else {
            return false;  // the trailer, or damage
        }
        if (!in) return false;
    }
    return false;
}

// An APNG declares its frames in an acTL chunk before the first image data.
bool isAnimatedPng(std::ifstream& in) {
    in.seekg(static_cast<std::streamoff>(kPngSignature.size()));
    unsigned char header[8];
    while (in.read(reinterpret_cast<char*>(header), sizeof header)) {
        const std::uint32_t length = bigEndian32(header);
        const std::string_view type(reinterpret_cast<const char*>(header + 4), 4);
        if (type == "IDAT" || type == "IEND") return false;
        if (type == "acTL") {
            unsigned char frames[4];
            return in.read(reinterpret_cast<char*>(frames), sizeof frames) && bigEndian32(frames) > 1;
        }
        in.seekg(static_cast<std::streamoff>(length) + 4, std::ios::cur);  // + the CRC
    }
    return false;
}

}  // namespace

const FileType* imageTypeOfBytes(std::string_view head) {
    if (startsWith(head, kPngSignature)) return fileTypeOf("png");
    if (startsWith(head, "\xFF\xD8\xFF")) return fileTypeOf("jpg");
    if (startsWith(head, "GIF87a") || startsWith(head, "GIF89a")) return fileTypeOf("gif");
    if (startsWith(head, "BM")) return fileTypeOf("bmp");
    if (startsWith(head, std::string_view("II*\0", 4)) || startsWith(head, std::string_view("MM\0*", 4)))
        return fileTypeOf("tif");
    if (startsAsSvg(head)) return fileTypeOf("svg");
    return nullptr;
}

const FileType* imageTypeOfFile(const std::u16string& path) {
    std::ifstream in = openFile(path);
    if (!in) return nullptr;
    std::string head(kHeadBytes, '\0');
    in.read(&head[0], static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    return imageTypeOfBytes(head);
}

bool isAnimatedImage(const std::u16string& path) {
    std::ifstream in = openFile(path);
    std::array<char, 8> signature{};
    if (!in || !in.read(signature.data(), signature.size())) return false;
    const std::string_view head(signature.data(), signature.size());
    in.seekg(0);
    if (startsWith(head, "GIF87a") || startsWith(head, "GIF89a")) return isAnimatedGif(in);
    if (startsWith(head, kPngSignature)) return isAnimatedPng(in);
    return false;
}

}  // namespace epub
