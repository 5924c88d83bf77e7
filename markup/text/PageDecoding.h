#pragma once
// Finding the character encoding of an HTML or XHTML page and turning its bytes into UTF-8.
#include <string>
#include <string_view>

#include "markup/text/EncodingLabels.h"

namespace epub {

// Where the encoding of a page was read from.
enum class EncodingSource { ByteOrderMark, XmlDeclaration, MetaElement, ValidUtf8, Fallback };

struct PageEncoding {
    // As the C library's converter knows it, or as the page declared it (in upper case) when
    // browsers do not know the label or refuse its encoding.
    std::string name;
    EncodingSource source;
    std::size_t byteOrderMark;  // bytes of it at the start, 0 when there is none
    // Converter stands for every encoding the converter or the UTF-8 repair reads.
    WebDecoder decoder = WebDecoder::Converter;
};

enum class DecodeOutcome {
    Decoded,          // text holds the page as UTF-8
    UnknownEncoding,  // the page declares an encoding the converter does not know
    RefusedEncoding,  // the page declares an encoding browsers refuse, since it can hide markup
    Binary,           // the bytes are no text: they hold NUL characters
};

struct DecodedPage {
    DecodeOutcome outcome;
    std::string text;  // UTF-8, without byte-order mark, XML declaration or characters XML cannot hold
    PageEncoding encoding;
};

// How a page is read: as HTML, where a meta element declares its encoding and an XML declaration
// counts only without one, or as XML (an XHTML file), where the XML declaration comes first.
enum class PageSyntax { Html, Xml };

// In this order: a byte-order mark (UTF-8, UTF-16 or UTF-32), then a meta element's charset
// and the XML declaration in the order of the syntax; a page that declares nothing is UTF-8 when
// its bytes are valid UTF-8, else Windows-1252. A declared label is read as browsers read it
// (WHATWG's labels: "latin1" is Windows-1252, "gb2312" GB18030), and one that does not read
// ASCII as ASCII (EBCDIC, UTF-7), which the declaration itself could not have been written in,
// counts as no declaration, as browsers ignore it.
PageEncoding detectPageEncoding(std::string_view bytes, PageSyntax syntax);

// The bytes of one code unit of the encoding detectPageEncoding names: 4 for UTF-32 and UCS-4,
// 2 for UTF-16 and UCS-2, else 1.
std::size_t unitOf(const std::string& name);

// The page's text as UTF-8, ready for the markup cleaning.
DecodedPage decodePage(std::string_view bytes, PageSyntax syntax);

// Whether the bytes are well-formed UTF-8 (no surrogates, no overlong forms).
bool isValidUtf8(std::string_view bytes);

}  // namespace epub
