// Writing XML text: escaping, attribute quoting, namespace declarations and the layout of tags.
#include "markup/xml/XmlWriter.h"

namespace epub {

namespace {

// XML binds this prefix by definition, so boundNamespace knows it without a declaration and
// declareNamespace writes none for it.
constexpr std::string_view kXmlPrefix = "xml";
constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";

// U+FFFE and U+FFFF in UTF-8: XML cannot hold them, not even as character references.
bool isNonCharacterAt(std::string_view text, std::size_t i) {
    // The length test comes first so that all three bytes can be read. The casts matter where char
    // is signed, since a byte such as 0xEF would then compare as negative.
    return i + 2 < text.size() && static_cast<unsigned char>(text[i]) == 0xEF &&
           static_cast<unsigned char>(text[i + 1]) == 0xBF &&
           (static_cast<unsigned char>(text[i + 2]) == 0xBE || static_cast<unsigned char>(text[i + 2]) == 0xBF);
}

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Whether a character or entity reference, well-formed, begins at the "&" at i.
bool beginsReference(std::string_view text, std::size_t i) {
    std::size_t at = i + 1;
    std::size_t start = at;
    if (at < text.size() && text[at] == '#') {
        const bool hex = at + 1 < text.size() && (text[at + 1] == 'x' || text[at + 1] == 'X');
        at += hex ? 2 : 1;
        // Digits are counted from after "#" or "#x", so "&#;" and "&#x;" leave at equal to start
        // and are no references.
        start = at;
        while (at < text.size() && (hex ? isHexDigit(text[at]) : isDigit(text[at]))) ++at;
    } else {
        if (at >= text.size() || !isAsciiLetter(text[at])) return false;
        while (at < text.size() && (isAsciiLetter(text[at]) || isDigit(text[at]))) ++at;
    }
    // The closing ";" is required: "&eacute;" passes, while the "&" of "AT&T" does not and gets
    // escaped. Only the form is tested, not whether the entity is declared.
    return at > start && at < text.size() && text[at] == ';';
}

}  // namespace

// The style stays fixed and decides how a tag gets its ">": page style remembers an unfinished
// start tag in startTagOpen_, while package style leaves the ">" of start and end tags alike to
// the next operation.
XmlWriter::XmlWriter(Style style) : style_(style) {}

void XmlWriter::appendEscaped(std::string& out, std::string_view text, Style style, bool attribute,
                              References references) {
    const bool package = style == Style::Package;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
            case '&':
                if (references == References::Kept && beginsReference(text, i)) out += c;
                else out += "&amp;";
                break;
            case '<': out += "&lt;"; break;
            case '>':
                // Text needs this because "]]>" may not appear in XML character data; a quoted
                // value may hold ">" as it is.
                if (package || !attribute) out += "&gt;";
                else out += c;
                break;
            case '"':
                if (package || attribute) out += "&quot;";
                else out += c;
                break;
            // A parser reads a CR as a line feed, and a tab or line feed in a value as a space.
            case '\r': out += package ? "&#13;" : "&#xD;"; break;
            case '\t':
                if (attribute) out += package ? "&#9;" : "&#x9;";
                else out += c;
                break;
            case '\n':
                if (attribute) out += package ? "&#10;" : "&#xA;";
                else out += c;
                break;
            default:
                if (package && (static_cast<unsigned char>(c) < 0x20 || isNonCharacterAt(text, i))) {
                    // A non-character takes three bytes: two are skipped here and the third by the
                    // loop's own step. A control character is a single byte and needs no skip.
                    if (static_cast<unsigned char>(c) >= 0x20) i += 2;
                    break;
                }
                out += c;
        }
    }
}

void XmlWriter::closeStartTag() {
    if (!startTagOpen_) return;
    out_ += '>';
    startTagOpen_ = false;
}

void XmlWriter::closePendingTag() {
    // An element from startEmptyElement that has attributes gets its "/>" here. After endElement
    // has written the "/", emptyElementOpen_ is false and the plain ">" below completes it.
    if (emptyElementOpen_ && attributeWritten_) {
        out_ += "/>";
        attributeWritten_ = false;
    } else {
        out_ += '>';
        emptyElementOpen_ = false;
    }
}

void XmlWriter::markup(std::string_view text) {
    // Package style adds no pending ">" here. As startElement begins by writing one, markup placed
    // before the first element is completed by that ">".
    if (style_ == Style::Page) closeStartTag();
    out_ += text;
}

void XmlWriter::startElement(std::string_view name) {
    if (style_ == Style::Package) {
        closePendingTag();
        out_ += "\n<";
        emptyElementOpen_ = false;
    } else {
        closeStartTag();
        out_ += '<';
        startTagOpen_ = true;
    }
    out_ += name;
    // The size is taken before the element declares anything, so endElement can drop exactly the
    // bindings made since. Namespaces must therefore be declared or noted after this call.
    open_.push_back({std::string(name), bindings_.size()});
}

void XmlWriter::startEmptyElement(std::string_view name) {
    closePendingTag();
    out_ += "\n<";
    out_ += name;
    emptyElementOpen_ = true;
    attributeWritten_ = false;
}

// Call this while the start tag is still unfinished, before any text or child; nothing here checks
// that.
void XmlWriter::attribute(std::string_view name, std::string_view value, References references) {
    out_ += ' ';
    out_ += name;
    out_ += "=\"";
    appendEscaped(out_, value, style_, true, references);
    out_ += '"';
    attributeWritten_ = true;
}

bool XmlWriter::namespaceBound(std::string_view prefix, std::string_view uri) const {
    return boundNamespace(prefix) == uri;
}

std::string_view XmlWriter::boundNamespace(std::string_view prefix) const {
    // Searching from the innermost binding lets a redeclared prefix hide the outer one, including
    // a default namespace reset to the empty string.
    for (auto it = bindings_.rbegin(); it != bindings_.rend(); ++it)
        if (it->first == prefix) return it->second;
    return prefix == kXmlPrefix ? kXmlNamespace : std::string_view();
}

void XmlWriter::noteNamespace(std::string_view prefix, std::string_view uri) {
    bindings_.emplace_back(std::string(prefix), std::string(uri));
}

bool XmlWriter::declareNamespace(std::string_view prefix, std::string_view uri) {
    // An unbound prefix counts as bound to the empty namespace, so asking for an empty default
    // namespace where none is in force writes nothing.
    if (namespaceBound(prefix, uri)) return false;
    attribute(prefix.empty() ? std::string("xmlns") : "xmlns:" + std::string(prefix), uri);
    noteNamespace(prefix, uri);
    return true;
}

void XmlWriter::text(std::string_view text, References references) {
    if (style_ == Style::Package) {
        closePendingTag();
        // Tells endElement that the start tag already has its ">" and that the end tag must follow
        // the text directly, as a line break would become part of the content.
        textWritten_ = true;
    } else {
        closeStartTag();
    }
    appendEscaped(out_, text, style_, false, references);
}

void XmlWriter::rawText(std::string_view text) {
    closeStartTag();
    out_ += text;
}

void XmlWriter::cdata(std::string_view text) {
    closeStartTag();
    appendCdata(out_, text);
}

void XmlWriter::appendCdata(std::string& out, std::string_view text) {
    static constexpr std::string_view start = "<![CDATA[";
    static constexpr std::string_view end = "]]>";
    out += start;
    // "]]>" cannot stand in a section: it ends one, and the ">" starts the next.
    for (std::size_t at = text.find(end); at != std::string_view::npos; at = text.find(end)) {
        // The cut falls between "]]" and ">": "a]]>b" becomes "<![CDATA[a]]]]><![CDATA[>b]]>". The
        // rest starts with ">", so the same match is not found again.
        out.append(text.substr(0, at + 2)).append(end).append(start);
        text.remove_prefix(at + 2);
    }
    out.append(text).append(end);
}

void XmlWriter::endElement(EmptyForm empty) {
    if (style_ == Style::Package) {
        if (emptyElementOpen_) {
            // The next operation's ">" completes the "/>".
            out_ += '/';
            emptyElementOpen_ = false;
            attributeWritten_ = false;
            textWritten_ = false;
            return;
        }
        // Without text, the ">" of the start tag or of the last child is still due. An element "a"
        // holding "b" with text "x" gives "<a>", "<b>x</b>" and "</a" on three lines, the last ">"
        // following later.
        if (!textWritten_) out_ += ">\n";
        out_ += "</";
        out_ += open_.back().name;
        attributeWritten_ = false;
        textWritten_ = false;
    } else if (startTagOpen_) {
        // Nothing has followed the start tag, so the chosen form supplies the ">" itself. Even an
        // empty text() call closes the tag first, and the element then ends with a full end tag
        // whatever form is asked for.
        startTagOpen_ = false;
        switch (empty) {
            case EmptyForm::SelfClosed: out_ += "/>"; break;
            case EmptyForm::SpacedSelfClosed: out_ += " />"; break;
            case EmptyForm::EndTag: out_ += "></" + open_.back().name + ">"; break;
        }
    } else {
        out_ += "</" + open_.back().name + ">";
    }
    // Bindings declared on this element go out of scope, which makes those of the elements around
    // it visible again. An element must be open here.
    bindings_.resize(open_.back().namespaces);
    open_.pop_back();
}

void XmlWriter::finish() {
    // The first call ends a pending empty element, which is not on open_, or else the innermost
    // open one. One of the two must exist.
    endElement();
    while (!open_.empty()) endElement();
    out_ += '>';
}

}  // namespace epub
