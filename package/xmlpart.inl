// Implementation of the xmlpart template; included by xmlpart.h only.
#include <utility>

#include "platform/Strings.h"
#include "core/TextFileWriter.h"

namespace epub {

namespace xmlpartDetail {

// XML 1.0 has no way to write the C0 controls other than tab, LF and CR, nor U+FFFE and
// U+FFFF (not even as character references), so such characters are dropped.
inline bool isXmlChar(char16_t c) {
    if (c < 0x20) return c == u'\t' || c == u'\n' || c == u'\r';
    return c != 0xFFFE && c != 0xFFFF;
}

}  // namespace xmlpartDetail

template <typename Book>
xmlpart<Book>::xmlpart(const std::u16string& path, std::shared_ptr<Book> book)
    : book(std::move(book)), path(path) {}

template <typename Book>
std::u16string xmlpart<Book>::escapeXml(const std::u16string& text) {
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        switch (c) {
            case u'<': out += u"&lt;"; break;
            case u'>': out += u"&gt;"; break;
            case u'&': out += u"&amp;"; break;
            case u'"': out += u"&quot;"; break;
            // A parser reads a CR in the file as a line feed; the reference keeps it a CR.
            case u'\r': out += u"&#13;"; break;
            default:
                if (xmlpartDetail::isXmlChar(c)) out.push_back(c);
        }
    }
    return out;
}

template <typename Book>
void xmlpart<Book>::closePendingTag() {
    if (emptyElementOpen && attributeWritten) {
        buffer += u"/>";
        attributeWritten = false;
    } else {
        buffer += u'>';
        emptyElementOpen = false;
    }
}

template <typename Book>
void xmlpart<Book>::startElement(const std::u16string& prefix, const std::u16string& name) {
    closePendingTag();
    buffer += u"\n<";
    if (!prefix.empty()) {
        buffer += prefix;
        buffer += u':';
    }
    buffer += name;
    openElements.emplace_back(prefix, name);
    emptyElementOpen = false;
}

template <typename Book>
void xmlpart<Book>::startEmptyElement(const std::u16string& name) {
    closePendingTag();
    buffer += u"\n<";
    buffer += name;
    emptyElementOpen = true;
    attributeWritten = false;
}

template <typename Book>
void xmlpart<Book>::addAttribute(const std::u16string& name, const std::u16string& value) {
    buffer += u' ';
    buffer += name;
    buffer += u"=\"";
    // A parser turns a tab or line feed in an attribute value into a space; references keep them.
    for (char16_t c : escapeXml(value)) {
        if (c == u'\t')
            buffer += u"&#9;";
        else if (c == u'\n')
            buffer += u"&#10;";
        else
            buffer.push_back(c);
    }
    buffer += u'"';
    attributeWritten = true;
}

// The text goes between the tags as it is: in XML the white space inside an element is part of
// its text, so no line break is added around it.
template <typename Book>
void xmlpart<Book>::addText(const std::u16string& text) {
    closePendingTag();
    buffer += escapeXml(text);
    textWritten = true;
}

template <typename Book>
void xmlpart<Book>::endElement() {
    if (emptyElementOpen) {
        // The next operation's ">" completes the "/>".
        buffer += u'/';
        emptyElementOpen = false;
        attributeWritten = false;
        textWritten = false;
        return;
    }
    if (!textWritten) buffer += u">\n";
    buffer += u"</";
    const auto& top = openElements.back();
    if (!top.first.empty()) {
        buffer += top.first;
        buffer += u':';
    }
    buffer += top.second;
    openElements.pop_back();
    attributeWritten = false;
    textWritten = false;
}

template <typename Book>
void xmlpart<Book>::finish() {
    endElement();
    while (!openElements.empty()) endElement();
    buffer += u'>';
    save();
}

template <typename Book>
void xmlpart<Book>::save() {
    writeTextFile(path, platform::toUtf8(buffer));
}

}  // namespace epub
