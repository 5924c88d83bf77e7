// What a picture file's bytes say it is, whatever its name: its type, its size, and whether it
// moves.
#include "core/ImageContent.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "platform/RegularFile.h"
#include "platform/Strings.h"

namespace epub {

namespace {

const std::string_view kPngSignature("\x89PNG\r\n\x1a\n", 8);

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The start tag of the first element of an XML text, past the XML declaration, processing
// instructions, comments and the document type declaration, with its ">" (to the end of the
// text when it has none); empty when the text holds no start tag. `complete` tells whether the
// text went on far enough to decide: false when it ends before that tag's ">" (or with nothing
// but white space), so that more of the file might tell otherwise.
struct StartTag {
    std::string_view tag;
    bool complete;
};

StartTag firstStartTag(std::string_view text) {
    if (startsWith(text, "\xEF\xBB\xBF")) text.remove_prefix(3);
    for (;;) {
        while (!text.empty() && isXmlSpace(text.front())) text.remove_prefix(1);
        std::size_t end;
        if (startsWith(text, "<?")) {
            end = text.find("?>");
            if (end == std::string_view::npos) return {{}, false};
            text.remove_prefix(end + 2);
        } else if (startsWith(text, "<!--")) {
            end = text.find("-->");
            if (end == std::string_view::npos) return {{}, false};
            text.remove_prefix(end + 3);
        } else if (startsWith(text, "<!")) {
            // A document type declaration, its internal subset in brackets.
            int depth = 0;
            for (end = 2; end < text.size(); ++end) {
                if (text[end] == '[') ++depth;
                if (text[end] == ']') --depth;
                if (text[end] == '>' && depth <= 0) break;
            }
            if (end >= text.size()) return {{}, false};
            text.remove_prefix(end + 1);
        } else {
            break;
        }
    }
    if (text.empty()) return {{}, false};
    if (!startsWith(text, "<")) return {{}, true};
    const std::size_t close = text.find('>');
    if (close == std::string_view::npos) return {text, false};
    return {text.substr(0, close + 1), true};
}

// The markup of an XML text as ASCII: the text itself, or for UTF-16, whose markup that decides
// is ASCII, its low bytes, kept in `narrowed`.
std::string_view asciiMarkup(std::string_view text, std::string& narrowed) {
    const bool bigEndian = startsWith(text, "\xFE\xFF");
    if (!bigEndian && !startsWith(text, "\xFF\xFE")) return text;
    narrowed.clear();
    for (std::size_t i = 2 + (bigEndian ? 1 : 0); i < text.size(); i += 2) narrowed += text[i];
    return narrowed;
}

// Whether the first element of an XML start tag is svg (in any namespace prefix).
bool isSvgTag(std::string_view tag) {
    std::size_t nameEnd = 1;
    while (nameEnd < tag.size() && !isXmlSpace(tag[nameEnd]) && tag[nameEnd] != '>' && tag[nameEnd] != '/') ++nameEnd;
    if (nameEnd >= tag.size()) return false;
    const std::string_view name = tag.substr(1, nameEnd - 1);
    const std::size_t colon = name.rfind(':');
    return (colon == std::string_view::npos ? name : name.substr(colon + 1)) == "svg";
}

// What the first bytes of a file show: the picture type their signature is (null for none);
// whether they went on far enough to tell (not so for an XML text that they end inside of before
// its first start tag is whole); and for XML, that start tag, which holds an SVG drawing's size.
struct Signature {
    const FileType* type;
    bool decided;
    std::string_view firstTag;  // in the head, or in the `narrowed` text signatureOf was given
};

// The one reading of picture signatures: of PNG, JPEG, GIF, BMP and TIFF in their first bytes,
// of SVG (XML whose first element is svg) in its first start tag. `narrowed` keeps the ASCII
// markup of a UTF-16 text, which the tag found points into.
Signature signatureOf(std::string_view head, std::string& narrowed) {
    if (startsWith(head, kPngSignature)) return {fileTypeOf("png"), true, {}};
    if (startsWith(head, "\xFF\xD8\xFF")) return {fileTypeOf("jpg"), true, {}};
    if (startsWith(head, "GIF87a") || startsWith(head, "GIF89a")) return {fileTypeOf("gif"), true, {}};
    if (startsWith(head, "BM")) return {fileTypeOf("bmp"), true, {}};
    if (startsWith(head, std::string_view("II*\0", 4)) || startsWith(head, std::string_view("MM\0*", 4)))
        return {fileTypeOf("tif"), true, {}};
    const StartTag first = firstStartTag(asciiMarkup(head, narrowed));
    return {isSvgTag(first.tag) ? fileTypeOf("svg") : nullptr, first.complete, first.tag};
}

bool isType(const FileType* type, std::string_view extension) { return type && type->extension == extension; }

std::uint32_t bigEndian32(const unsigned char* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) | bytes[3];
}

// How much a FileReader reads at once past the head it was given: the walks from block to block
// read a few bytes at a time, which would otherwise cost a system call each.
constexpr std::size_t kReadAhead = 4096;

// Reads a file from its start onwards, skipping what is of no interest; its first bytes come from
// the head already read, the rest a block at a time.
class FileReader {
public:
    FileReader(int fd, std::string_view head) : fd_(fd), buffer_(head) {}
    bool read(void* data, std::size_t size) {
        auto* out = static_cast<unsigned char*>(data);
        while (size > 0) {
            if (offset_ >= bufferStart_ && offset_ < bufferStart_ + buffer_.size()) {
                const std::size_t at = static_cast<std::size_t>(offset_ - bufferStart_);
                const std::size_t n = std::min(size, buffer_.size() - at);
                std::memcpy(out, buffer_.data() + at, n);
                out += n;
                size -= n;
                offset_ += n;
            } else if (size >= kReadAhead) {
                const std::size_t got = platform::readAt(fd_, offset_, out, size);
                offset_ += got;
                return got == size;
            } else if (!fill()) {
                return false;
            }
        }
        return true;
    }
    // The next byte, or -1 at the end of the file.
    int get() {
        unsigned char byte;
        return read(&byte, 1) ? byte : -1;
    }
    void skip(unsigned long long size) { offset_ += size; }

private:
    // The next block from the offset on; false at the end of the file.
    bool fill() {
        block_.resize(kReadAhead);
        block_.resize(platform::readAt(fd_, offset_, block_.data(), block_.size()));
        buffer_ = block_;
        bufferStart_ = offset_;
        return !block_.empty();
    }

    int fd_;
    unsigned long long offset_ = 0;
    std::string_view buffer_;  // the head, then the block last read
    unsigned long long bufferStart_ = 0;
    std::string block_;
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

std::uint16_t bigEndian16(const unsigned char* bytes) { return static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]); }

std::optional<PictureSize> sizeOf(unsigned long width, unsigned long height) {
    if (width == 0 || height == 0) return std::nullopt;
    return PictureSize{static_cast<unsigned>(width), static_cast<unsigned>(height)};
}

// JPEG markers that carry no length, and the frame headers that hold the size (SOF0 to SOF15 but
// DHT, JPG and DAC).
bool isStandaloneMarker(int marker) { return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD9); }
bool isFrameMarker(int marker) { return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC; }
constexpr int kExifMarker = 0xE1;
constexpr int kStartOfScan = 0xDA;
// The Exif tag of the orientation, and its values from which on the picture is shown turned a
// quarter (its width is its height).
constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr unsigned kFirstQuarterTurn = 5;

// The orientation an Exif segment gives (1 when it gives none).
unsigned exifOrientation(const std::vector<unsigned char>& segment) {
    const std::string_view exif("Exif\0\0", 6);
    if (segment.size() < exif.size() + 8 || std::string_view(reinterpret_cast<const char*>(segment.data()), exif.size()) != exif)
        return 1;
    const unsigned char* tiff = segment.data() + exif.size();
    const std::size_t size = segment.size() - exif.size();
    const bool little = tiff[0] == 'I' && tiff[1] == 'I';
    auto read16 = [&](std::size_t at) -> unsigned { return little ? tiff[at] | (tiff[at + 1] << 8) : bigEndian16(tiff + at); };
    auto read32 = [&](std::size_t at) -> std::uint32_t {
        return little ? tiff[at] | (tiff[at + 1] << 8) | (tiff[at + 2] << 16) | (std::uint32_t{tiff[at + 3]} << 24) : bigEndian32(tiff + at);
    };
    const std::uint32_t directory = read32(4);
    if (directory + 2 > size) return 1;
    const unsigned entries = read16(directory);
    for (unsigned i = 0; i < entries; ++i) {
        const std::size_t entry = directory + 2 + std::size_t{i} * 12;
        if (entry + 12 > size) break;
        if (read16(entry) == kOrientationTag) return read16(entry + 8);
    }
    return 1;
}

std::optional<PictureSize> jpegSize(FileReader& in) {
    in.skip(2);
    unsigned orientation = 1;
    for (;;) {
        int marker = in.get();
        if (marker != 0xFF) return std::nullopt;
        while (marker == 0xFF) marker = in.get();
        if (marker < 0 || marker == kStartOfScan) return std::nullopt;
        if (isStandaloneMarker(marker)) continue;
        unsigned char length[2];
        if (!in.read(length, sizeof length) || bigEndian16(length) < 2) return std::nullopt;
        const std::size_t rest = bigEndian16(length) - 2u;
        if (isFrameMarker(marker)) {
            unsigned char frame[5];  // precision, height, width
            if (rest < sizeof frame || !in.read(frame, sizeof frame)) return std::nullopt;
            const unsigned height = bigEndian16(frame + 1), width = bigEndian16(frame + 3);
            return orientation >= kFirstQuarterTurn ? sizeOf(height, width) : sizeOf(width, height);
        }
        if (marker == kExifMarker) {
            std::vector<unsigned char> segment(rest);
            if (!in.read(segment.data(), rest)) return std::nullopt;
            orientation = exifOrientation(segment);
        } else {
            in.skip(rest);
        }
    }
}

// The CSS pixels an SVG length is, with its unit; 0 for a length that is relative to what holds
// the drawing (%, em, ex) or no length at all.
double svgLength(std::string_view text) {
    while (!text.empty() && isXmlSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isXmlSpace(text.back())) text.remove_suffix(1);
    const std::string number(text);
    char* end = nullptr;
    const double value = std::strtod(number.c_str(), &end);
    if (end == number.c_str() || !(value > 0) || !std::isfinite(value)) return 0;
    const std::string unit = platform::asciiLower(std::string(end));
    const struct {
        const char* unit;
        double pixels;
    } units[] = {{"", 1}, {"px", 1}, {"in", 96}, {"cm", 96 / 2.54}, {"mm", 96 / 25.4}, {"pt", 96.0 / 72}, {"pc", 16}};
    for (const auto& known : units)
        if (unit == known.unit) return value * known.pixels;
    return 0;
}

// The value of an attribute in a start tag, as written; none when it has none.
std::optional<std::string_view> attributeOf(std::string_view tag, std::string_view name) {
    for (std::size_t at = tag.find(name); at != std::string_view::npos; at = tag.find(name, at + 1)) {
        if (at == 0 || !isXmlSpace(tag[at - 1])) continue;
        std::size_t next = at + name.size();
        while (next < tag.size() && isXmlSpace(tag[next])) ++next;
        if (next >= tag.size() || tag[next] != '=') continue;
        ++next;
        while (next < tag.size() && isXmlSpace(tag[next])) ++next;
        if (next >= tag.size() || (tag[next] != '"' && tag[next] != '\'')) continue;
        const std::size_t close = tag.find(tag[next], next + 1);
        if (close == std::string_view::npos) return std::nullopt;
        return tag.substr(next + 1, close - next - 1);
    }
    return std::nullopt;
}

// The size its first start tag, `tag`, gives an SVG drawing.
std::optional<PictureSize> svgSize(std::string_view tag) {
    const auto widthText = attributeOf(tag, "width"), heightText = attributeOf(tag, "height");
    const double width = widthText ? svgLength(*widthText) : 0;
    const double height = heightText ? svgLength(*heightText) : 0;
    if (width > 0 && height > 0) return sizeOf(std::lround(std::max(1.0, width)), std::lround(std::max(1.0, height)));
    // The viewBox: its width and height are the third and fourth of its numbers.
    const auto box = attributeOf(tag, "viewBox");
    if (!box) return std::nullopt;
    std::string text(*box);
    for (char& c : text)
        if (c == ',') c = ' ';
    std::vector<double> numbers;
    const char* at = text.c_str();
    for (char* end = nullptr;; at = end) {
        const double value = std::strtod(at, &end);
        if (end == at) break;
        numbers.push_back(value);
    }
    if (numbers.size() != 4 || !(numbers[2] > 0) || !(numbers[3] > 0)) return std::nullopt;
    double w = numbers[2], h = numbers[3];
    if (width > 0) {
        h = width * numbers[3] / numbers[2];
        w = width;
    } else if (height > 0) {
        w = height * numbers[2] / numbers[3];
        h = height;
    }
    return sizeOf(std::lround(std::max(1.0, w)), std::lround(std::max(1.0, h)));
}

}  // namespace

const FileType* imageTypeOfBytes(std::string_view head) {
    std::string narrowed;
    return signatureOf(head, narrowed).type;
}

std::string pictureHead(int fd) {
    std::string head(kFirstHeadBytes, '\0');
    head.resize(platform::readAt(fd, 0, &head[0], head.size()));
    std::string narrowed;
    if (head.size() == kFirstHeadBytes && !signatureOf(head, narrowed).decided) {
        head.resize(kImageHeadBytes);
        head.resize(kFirstHeadBytes + platform::readAt(fd, kFirstHeadBytes, &head[kFirstHeadBytes], kImageHeadBytes - kFirstHeadBytes));
    }
    return head;
}

std::u16string pictureMismatch(const std::string& lowerExtension, const FileType* shown) {
    const FileType* named = fileTypeOf(lowerExtension);
    if (!named || named->kind != FileKind::Image) return {};
    if (shown && std::u16string_view(shown->mediaType) == named->mediaType) return {};
    if (lowerExtension == "svg") return u"its bytes are not the XML text of an SVG picture";
    // The picture type's common name: its media subtype in capitals.
    const std::u16string name = platform::asciiUpper(std::u16string(named->mediaType).substr(std::u16string_view(u"image/").size()));
    return u"its bytes are not those of a " + name + u" picture";
}

const FileType* imageTypeOfFile(const std::u16string& path) {
    const platform::FileDescriptor file = platform::openRegularFile(platform::toUtf8(path));
    if (!file.valid()) return nullptr;
    return imageTypeOfBytes(pictureHead(file.get()));
}

bool isAnimatedImage(const std::u16string& path) {
    const platform::FileDescriptor file = platform::openRegularFile(platform::toUtf8(path));
    if (!file.valid()) return false;
    // Only binary pictures move: their signatures lie in these first bytes.
    std::string head(kPngSignature.size(), '\0');
    head.resize(platform::readAt(file.get(), 0, &head[0], head.size()));
    const FileType* type = imageTypeOfBytes(head);
    FileReader in(file.get(), head);
    if (isType(type, "gif")) return isAnimatedGif(in);
    if (isType(type, "png")) return isAnimatedPng(in);
    return false;
}

std::optional<PictureSize> pictureSizeOf(std::string_view head, int fd) {
    std::string narrowed;
    const Signature signature = signatureOf(head, narrowed);
    const auto* bytes = reinterpret_cast<const unsigned char*>(head.data());
    constexpr std::size_t kPngSizeEnd = 24, kGifSizeEnd = 10;
    if (isType(signature.type, "png")) {
        if (head.size() < kPngSizeEnd) return std::nullopt;
        return sizeOf(bigEndian32(bytes + 16), bigEndian32(bytes + 20));
    }
    if (isType(signature.type, "gif")) {
        if (head.size() < kGifSizeEnd) return std::nullopt;
        return sizeOf(bytes[6] | (bytes[7] << 8), bytes[8] | (bytes[9] << 8));
    }
    if (isType(signature.type, "jpg")) {
        FileReader in(fd, head);
        return jpegSize(in);
    }
    if (isType(signature.type, "svg")) return svgSize(signature.firstTag);
    return std::nullopt;
}

std::optional<PictureSize> pictureSizeOfFile(const std::u16string& path) {
    const platform::FileDescriptor file = platform::openRegularFile(platform::toUtf8(path));
    if (!file.valid()) return std::nullopt;
    return pictureSizeOf(pictureHead(file.get()), file.get());
}

}  // namespace epub
