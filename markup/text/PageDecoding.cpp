// Finding the character encoding of an HTML or XHTML page and turning its bytes into UTF-8.
#include "markup/text/PageDecoding.h"

#include <array>
#include <optional>
#include <system_error>

#include "markup/text/EncodingLabels.h"
#include "markup/text/XmlTextFilter.h"
#include "platform/CharsetConverter.h"
#include "platform/Strings.h"

namespace epub {

namespace {

const char kUtf8[] = "UTF-8";
const char kUtf16Le[] = "UTF-16LE";
const char kUtf16Be[] = "UTF-16BE";
const char kWindows1252[] = "WINDOWS-1252";
const char kUserDefined[] = "X-USER-DEFINED";
// x-user-defined puts the bytes 0x80-0xFF at U+F780-U+F7FF, in a private-use block.
constexpr char32_t kUserDefinedBase = 0xF780 - 0x80;
const std::string_view kUtf8Mark = "\xEF\xBB\xBF";
const std::string_view kUtf32LeMark("\xFF\xFE\0\0", 4);
const std::string_view kUtf32BeMark("\0\0\xFE\xFF", 4);
const std::string_view kUtf16LeMark = "\xFF\xFE";
const std::string_view kUtf16BeMark = "\xFE\xFF";

// Meta elements belong in the head, but Word puts long style sheets before them; past this
// many bytes a page is taken to declare nothing.
constexpr std::size_t kPrescanLimit = 64 * 1024;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

bool startsWithIgnoringCase(std::string_view text, std::size_t pos, std::string_view prefix) {
    if (text.size() - std::min(pos, text.size()) < prefix.size()) return false;
    return platform::asciiLower(std::string(text.substr(pos, prefix.size()))) == prefix;
}

std::string normalisedLabel(std::string_view label) {
    std::size_t begin = 0;
    std::size_t end = label.size();
    while (begin < end && (isSpace(label[begin]) || label[begin] == '"' || label[begin] == '\'')) ++begin;
    while (end > begin && (isSpace(label[end - 1]) || label[end - 1] == '"' || label[end - 1] == '\'')) --end;
    return platform::asciiUpper(std::string(label.substr(begin, end - begin)));
}

bool isUtf8Name(const std::string& name) { return name == "UTF-8" || name == "UTF8"; }

bool isWideName(const std::string& name) {
    return name.rfind("UTF-16", 0) == 0 || name.rfind("UTF16", 0) == 0 || name.rfind("UTF-32", 0) == 0 ||
           name.rfind("UTF32", 0) == 0 || name.rfind("UCS-2", 0) == 0 || name.rfind("UCS-4", 0) == 0 ||
           name == "UNICODE";
}

// The ASCII a declaration is written in: what an encoding must read as it stands for the
// declaration to be read in it.
const char kAsciiText[] = "\t\n\r !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
                          "abcdefghijklmnopqrstuvwxyz{|}~";

// Whether the converter reads ASCII as ASCII; true when it does not know the encoding, which
// the decoding then reports.
bool readsAsciiAsAscii(const std::string& name) {
    try {
        platform::CharsetConverter converter(name, kUtf8);
        const auto converted = converter.convert(kAsciiText);
        return converted.skipped == 0 && converted.text == kAsciiText;
    } catch (const std::system_error&) {
        return true;
    }
}

// The encoding a declared label is read in, as browsers read it; a label they do not know is
// handed to the converter as it stands. A page whose bytes were read as ASCII to find the label
// is not in a 16- or 32-bit encoding, whatever it says, nor in one that does not read ASCII as
// ASCII: none when the label names one of those.
std::optional<PageEncoding> declaredEncoding(std::string_view label, EncodingSource source) {
    const std::string name = normalisedLabel(label);
    if (const WebEncoding* web = webEncodingOfLabel(platform::asciiLower(name))) {
        switch (web->decoder) {
            case WebDecoder::Converter: return PageEncoding{web->converter, source, 0};
            case WebDecoder::Utf8:
            case WebDecoder::Utf16: return PageEncoding{kUtf8, source, 0};
            case WebDecoder::UserDefined: return PageEncoding{kUserDefined, source, 0, WebDecoder::UserDefined};
            case WebDecoder::Replacement: return PageEncoding{name, source, 0, WebDecoder::Replacement};
        }
    }
    if (isWideName(name)) return PageEncoding{kUtf8, source, 0};
    if (name.find('/') == std::string::npos && !readsAsciiAsAscii(name)) return std::nullopt;
    return PageEncoding{name, source, 0};
}

// The value of `name="..."` (or unquoted) inside text, from pos on; empty when there is none.
std::string quotedValueAfter(std::string_view text, std::size_t pos) {
    while (pos < text.size() && isSpace(text[pos])) ++pos;
    if (pos >= text.size() || text[pos] != '=') return {};
    ++pos;
    while (pos < text.size() && isSpace(text[pos])) ++pos;
    if (pos >= text.size()) return {};
    const char quote = text[pos];
    if (quote == '"' || quote == '\'') {
        const std::size_t end = text.find(quote, pos + 1);
        return end == std::string_view::npos ? std::string() : std::string(text.substr(pos + 1, end - pos - 1));
    }
    std::size_t end = pos;
    while (end < text.size() && !isSpace(text[end]) && text[end] != '>' && text[end] != ';') ++end;
    return std::string(text.substr(pos, end - pos));
}

// The encoding an XML declaration at the start names; empty when there is none.
std::string xmlDeclarationEncoding(std::string_view bytes) {
    if (bytes.compare(0, 5, "<?xml") != 0 || bytes.size() < 6 || !isSpace(bytes[5])) return {};
    const std::size_t end = bytes.find("?>");
    const std::string_view declaration = bytes.substr(0, end);
    const std::size_t key = declaration.find("encoding");
    if (key == std::string_view::npos) return {};
    return quotedValueAfter(declaration, key + 8);
}

// The charset given in a content-type value: "text/html; charset=iso-8859-1".
std::string charsetOfContentType(std::string_view content) {
    const std::string lower = platform::asciiLower(std::string(content));
    const std::size_t key = lower.find("charset");
    if (key == std::string::npos) return {};
    return quotedValueAfter(content, key + 7);
}

// The attributes of the tag whose name ends before pos, up to its ">"; calls `take(name, value)`.
template <typename Take>
std::size_t readAttributes(std::string_view text, std::size_t pos, Take take) {
    while (pos < text.size()) {
        while (pos < text.size() && (isSpace(text[pos]) || text[pos] == '/')) ++pos;
        if (pos >= text.size() || text[pos] == '>') return pos;
        std::size_t end = pos;
        while (end < text.size() && !isSpace(text[end]) && text[end] != '=' && text[end] != '>' && text[end] != '/')
            ++end;
        const std::string name = platform::asciiLower(std::string(text.substr(pos, end - pos)));
        pos = end;
        while (pos < text.size() && isSpace(text[pos])) ++pos;
        std::string value;
        if (pos < text.size() && text[pos] == '=') {
            ++pos;
            while (pos < text.size() && isSpace(text[pos])) ++pos;
            if (pos < text.size() && (text[pos] == '"' || text[pos] == '\'')) {
                const std::size_t close = text.find(text[pos], pos + 1);
                if (close == std::string_view::npos) return text.size();
                value = std::string(text.substr(pos + 1, close - pos - 1));
                pos = close + 1;
            } else {
                end = pos;
                while (end < text.size() && !isSpace(text[end]) && text[end] != '>') ++end;
                value = std::string(text.substr(pos, end - pos));
                pos = end;
            }
        }
        if (!name.empty()) take(name, value);
    }
    return pos;
}

// The encoding of the first meta element that declares one browsers read, before kPrescanLimit.
std::optional<PageEncoding> metaEncoding(std::string_view bytes) {
    const std::string_view text = bytes.substr(0, kPrescanLimit);
    std::size_t pos = 0;
    while ((pos = text.find('<', pos)) != std::string_view::npos) {
        if (text.compare(pos, 4, "<!--") == 0) {
            const std::size_t end = text.find("-->", pos + 4);
            if (end == std::string_view::npos) return std::nullopt;
            pos = end + 3;
            continue;
        }
        if (!startsWithIgnoringCase(text, pos, "<meta") || pos + 5 >= text.size() ||
            !(isSpace(text[pos + 5]) || text[pos + 5] == '/')) {
            ++pos;
            continue;
        }
        std::string charset;
        std::string httpEquiv;
        std::string content;
        pos = readAttributes(text, pos + 5, [&](const std::string& name, const std::string& value) {
            if (name == "charset") charset = value;
            else if (name == "http-equiv") httpEquiv = platform::asciiLower(value);
            else if (name == "content") content = value;
        });
        // A charset that names no encoding to read in sends the search on to the next meta.
        std::string declared = charset;
        if (normalisedLabel(declared).empty() && httpEquiv == "content-type") declared = charsetOfContentType(content);
        if (normalisedLabel(declared).empty()) continue;
        if (std::optional<PageEncoding> encoding = declaredEncoding(declared, EncodingSource::MetaElement)) return encoding;
    }
    return std::nullopt;
}

// Length of the well-formed UTF-8 sequence at pos, 0 when none starts there. Surrogates, which
// UTF-8 may not encode, count as well-formed here and are flagged.
std::size_t sequenceAt(std::string_view s, std::size_t pos, bool& surrogate) {
    surrogate = false;
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[pos + i]); };
    const auto continuation = [&](std::size_t i) { return pos + i < s.size() && (b(i) & 0xC0) == 0x80; };
    const unsigned char lead = b(0);
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return continuation(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (!continuation(1) || !continuation(2)) return 0;
        if (lead == 0xE0 && b(1) < 0xA0) return 0;
        surrogate = lead == 0xED && b(1) >= 0xA0;
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (!continuation(1) || !continuation(2) || !continuation(3)) return 0;
        if ((lead == 0xF0 && b(1) < 0x90) || (lead == 0xF4 && b(1) > 0x8F)) return 0;
        return 4;
    }
    return 0;
}

// Windows-1252 as UTF-8, byte by byte, from the C library's own table; empty for the bytes
// it leaves undefined.
const std::array<std::string, 256>& windows1252Table() {
    static const std::array<std::string, 256> table = [] {
        std::array<std::string, 256> made;
        platform::CharsetConverter converter(kWindows1252, kUtf8);
        for (int byte = 0; byte < 256; ++byte) {
            const char c = static_cast<char>(byte);
            const auto converted = converter.convert(std::string_view(&c, 1));
            if (converted.skipped == 0) made[byte] = converted.text;
        }
        return made;
    }();
    return table;
}

// Text declared as UTF-8: well-formed sequences stay, lone surrogates go, and any other byte is
// read as Windows-1252, the encoding pages that mix encodings are mostly in besides.
std::string repairedUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t pos = 0; pos < bytes.size();) {
        bool surrogate = false;
        const std::size_t length = sequenceAt(bytes, pos, surrogate);
        if (length == 0) {
            out += windows1252Table()[static_cast<unsigned char>(bytes[pos])];
            ++pos;
            continue;
        }
        if (!surrogate) out.append(bytes.substr(pos, length));
        pos += length;
    }
    return out;
}

std::string userDefinedText(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out.push_back(c);
            continue;
        }
        platform::appendUtf8(out, kUserDefinedBase + byte);
    }
    return out;
}

void dropLeadingXmlDeclaration(std::string& text) {
    std::size_t start = 0;
    while (start < text.size() && isSpace(text[start])) ++start;
    if (text.compare(start, 5, "<?xml") != 0 || start + 5 >= text.size() || !isSpace(text[start + 5])) return;
    const std::size_t end = text.find("?>", start);
    if (end != std::string::npos) text.erase(0, end + 2);
}

}  // namespace

std::size_t unitOf(const std::string& name) {
    if (name.rfind("UTF-32", 0) == 0 || name.rfind("UTF32", 0) == 0 || name.rfind("UCS-4", 0) == 0) return 4;
    if (isWideName(name)) return 2;
    return 1;
}

bool isValidUtf8(std::string_view bytes) {
    for (std::size_t pos = 0; pos < bytes.size();) {
        bool surrogate = false;
        const std::size_t length = sequenceAt(bytes, pos, surrogate);
        if (length == 0 || surrogate) return false;
        pos += length;
    }
    return true;
}

PageEncoding detectPageEncoding(std::string_view bytes, PageSyntax syntax) {
    if (bytes.compare(0, kUtf8Mark.size(), kUtf8Mark) == 0)
        return {kUtf8, EncodingSource::ByteOrderMark, kUtf8Mark.size()};
    // The UTF-32 marks first: the little-endian one starts like UTF-16's.
    if (bytes.compare(0, kUtf32LeMark.size(), kUtf32LeMark) == 0)
        return {"UTF-32LE", EncodingSource::ByteOrderMark, kUtf32LeMark.size()};
    if (bytes.compare(0, kUtf32BeMark.size(), kUtf32BeMark) == 0)
        return {"UTF-32BE", EncodingSource::ByteOrderMark, kUtf32BeMark.size()};
    if (bytes.compare(0, kUtf16LeMark.size(), kUtf16LeMark) == 0)
        return {kUtf16Le, EncodingSource::ByteOrderMark, kUtf16LeMark.size()};
    if (bytes.compare(0, kUtf16BeMark.size(), kUtf16BeMark) == 0)
        return {kUtf16Be, EncodingSource::ByteOrderMark, kUtf16BeMark.size()};
    // "<?" in UTF-16 without a mark: an XML declaration, which XML lets stand in for one.
    if (bytes.compare(0, 4, std::string_view("<\0?\0", 4)) == 0) return {kUtf16Le, EncodingSource::XmlDeclaration, 0};
    if (bytes.compare(0, 4, std::string_view("\0<\0?", 4)) == 0) return {kUtf16Be, EncodingSource::XmlDeclaration, 0};
    const auto xmlDeclared = [&]() -> std::optional<PageEncoding> {
        const std::string declared = xmlDeclarationEncoding(bytes);
        if (normalisedLabel(declared).empty()) return std::nullopt;
        return declaredEncoding(declared, EncodingSource::XmlDeclaration);
    };
    const bool xml = syntax == PageSyntax::Xml;
    if (std::optional<PageEncoding> first = xml ? xmlDeclared() : metaEncoding(bytes)) return *first;
    if (std::optional<PageEncoding> second = xml ? metaEncoding(bytes) : xmlDeclared()) return *second;
    if (isValidUtf8(bytes)) return {kUtf8, EncodingSource::ValidUtf8, 0};
    return {kWindows1252, EncodingSource::Fallback, 0};
}

DecodedPage decodePage(std::string_view bytes, PageSyntax syntax) {
    DecodedPage page{DecodeOutcome::Decoded, {}, detectPageEncoding(bytes, syntax)};
    const std::string_view body = bytes.substr(page.encoding.byteOrderMark);
    if (page.encoding.name.find('/') != std::string::npos) {
        // "//IGNORE" and the like are options of the converter, not encodings.
        page.outcome = DecodeOutcome::UnknownEncoding;
        return page;
    }
    if (page.encoding.decoder == WebDecoder::Replacement) {
        page.outcome = DecodeOutcome::RefusedEncoding;
        return page;
    }
    if (page.encoding.decoder == WebDecoder::UserDefined) {
        page.text = userDefinedText(body);
    } else if (isUtf8Name(page.encoding.name)) {
        page.text = repairedUtf8(body);
    } else {
        try {
            platform::CharsetConverter converter(page.encoding.name, kUtf8);
            page.text = converter.convert(body, unitOf(page.encoding.name)).text;
        } catch (const std::system_error&) {
            page.outcome = DecodeOutcome::UnknownEncoding;
            return page;
        }
    }
    if (page.text.find('\0') != std::string::npos) {
        page.outcome = DecodeOutcome::Binary;
        page.text.clear();
        return page;
    }
    if (page.text.compare(0, kUtf8Mark.size(), kUtf8Mark) == 0) page.text.erase(0, kUtf8Mark.size());
    dropLeadingXmlDeclaration(page.text);
    dropNonXmlCharacters(page.text);
    return page;
}

}  // namespace epub
