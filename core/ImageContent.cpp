// What a picture file's bytes say it is, whatever its name: its type, and whether it moves.
#include "core/ImageContent.h"

#include <array>
#include <cstdint>
#include "platform/RegularFile.h"
#include "platform/Strings.h"

namespace epub {

namespace {

const std::string_view kPngSignature("\x89PNG\r\n\x1a\n", 8);

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Whether the first element of an XML text is svg (in any namespace prefix), past the XML
// declaration, processing instructions, comments and the document type declaration.
bool startsAsSvg(std::string_view text) {
    // In UTF-16 the markup that decides is ASCII: its low bytes tell.
    const bool littleEndian = startsWith(text, "\xFF\xFE"), bigEndian = startsWith(text, "\xFE\xFF");
    if (littleEndian || bigEndian) {
        std::string narrow;
        for (std::size_t i = 2 + (bigEndian ? 1 : 0); i < text.size(); i += 2) narrow += text[i];
        return startsAsSvg(narrow);
    }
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

std::uint32_t bigEndian32(const unsigned char* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) | bytes[3];
}

// Reads a file from its start onwards, skipping what is of no interest.
class FileReader {
public:
    explicit FileReader(int fd) : fd_(fd) {}
    bool read(void* data, std::size_t size) {
        const std::size_t got = platform::readAt(fd_, offset_, data, size);
        offset_ += got;
        return got == size;
    }
    // The next byte, or -1 at the end of the file.
    int get() {
        unsigned char byte;
        return read(&byte, 1) ? byte : -1;
    }
    void skip(unsigned long long size) { offset_ += size; }

private:
    int fd_;
    unsigned long long offset_ = 0;
};

std::size_t colorTableBytes(unsigned char packed) { return (packed & 0x80) ? 3u * (2u << (packed & 0x07)) : 0; }

void skipSubBlocks(FileReader& in) {
    for (int size; (size = in.get()) > 0;) in.skip(static_cast<unsigned>(size));
}

// A GIF holds one image descriptor per frame; blocks are walked, their data skipped.
bool isAnimatedGif(FileReader& in) {
    unsigned char screen[13];  // the signature, then the logical screen descriptor
    if (!in.read(screen, sizeof screen)) return false;
    in.skip(colorTableBytes(screen[10]));
    int frames = 0;
    for (int introducer; (introducer = in.get()) >= 0;) {
        if (introducer == 0x2C) {
            if (++frames > 1) return true;
            unsigned char descriptor[9];
            if (!in.read(descriptor, sizeof descriptor)) return false;
            in.skip(colorTableBytes(descriptor[8]) + 1);  // + the LZW code size
            skipSubBlocks(in);
        } else if (introducer == 0x21) {
            in.get();  // the extension's label
            skipSubBlocks(in);
        } else {
            return false;  // the trailer, or damage
        }
    }
    return false;
}

// An APNG declares its frames in an acTL chunk before the first image data.
bool isAnimatedPng(FileReader& in) {
    in.skip(kPngSignature.size());
    unsigned char header[8];
    while (in.read(header, sizeof header)) {
        const std::string_view type(reinterpret_cast<const char*>(header + 4), 4);
        if (type == "IDAT" || type == "IEND") return false;
        if (type == "acTL") {
            unsigned char frames[4];
            return in.read(frames, sizeof frames) && bigEndian32(frames) > 1;
        }
        in.skip(std::uint64_t{bigEndian32(header)} + 4);  // the data and its CRC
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

std::u16string pictureMismatch(const std::string& lowerExtension, std::string_view head) {
    const FileType* named = fileTypeOf(lowerExtension);
    if (!named || named->kind != FileKind::Image) return {};
    const FileType* shown = imageTypeOfBytes(head);
    if (shown && std::u16string_view(shown->mediaType) == named->mediaType) return {};
    if (lowerExtension == "svg") return u"its bytes are not the XML text of an SVG picture";
    // The picture type's common name: its media subtype in capitals.
    const std::u16string name = platform::asciiUpper(std::u16string(named->mediaType).substr(std::u16string_view(u"image/").size()));
    return u"its bytes are not those of a " + name + u" picture";
}

const FileType* imageTypeOfFile(const std::u16string& path) {
    const platform::FileDescriptor file = platform::openRegularFile(platform::toUtf8(path));
    if (!file.valid()) return nullptr;
    std::string head(kImageHeadBytes, '\0');
    head.resize(platform::readAt(file.get(), 0, &head[0], head.size()));
    return imageTypeOfBytes(head);
}

bool isAnimatedImage(const std::u16string& path) {
    const platform::FileDescriptor file = platform::openRegularFile(platform::toUtf8(path));
    if (!file.valid()) return false;
    std::array<char, 8> signature{};
    if (platform::readAt(file.get(), 0, signature.data(), signature.size()) != signature.size()) return false;
    const std::string_view head(signature.data(), signature.size());
    FileReader in(file.get());
    if (startsWith(head, "GIF87a") || startsWith(head, "GIF89a")) return isAnimatedGif(in);
    if (startsWith(head, kPngSignature)) return isAnimatedPng(in);
    return false;
}

}  // namespace epub
