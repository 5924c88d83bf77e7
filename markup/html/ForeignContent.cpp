// The SVG drawings and MathML formulas of a page, kept out of Tidy's way.
#include "markup/html/ForeignContent.h"

#include <optional>
#include <random>
#include <unordered_set>

#include "markup/html/ElementKinds.h"
#include "markup/html/ForeignNames.h"
#include "markup/html/HtmlTags.h"
#include "markup/html/MarkupLimits.h"
#include "markup/xml/XmlWriter.h"
#include "platform/Strings.h"

namespace epub {

namespace {

constexpr std::string_view kSvgNamespace = "http://www.w3.org/2000/svg";
constexpr std::string_view kMathMlNamespace = "http://www.w3.org/1998/Math/MathML";
constexpr std::string_view kXhtmlNamespace = "http://www.w3.org/1999/xhtml";
constexpr std::string_view kXlinkPrefix = "xlink";
constexpr std::string_view kXlinkNamespace = "http://www.w3.org/1999/xlink";
constexpr std::string_view kXmlPrefix = "xml";
constexpr std::string_view kCdataStart = "<![CDATA[";
constexpr std::string_view kCdataEnd = "]]>";
constexpr std::string_view kMarkEnd = "-->";

enum class Space { Svg, MathMl, Html };

// The HTML start tags that end SVG or MathML content where they stand, by HTML's parsing rules
// (font only with a color, face or size).
bool endsForeignContent(const HtmlTag& tag) {
    static const std::unordered_set<std::string_view> names = {
        "b", "big", "blockquote", "body", "br", "center", "code", "dd", "div", "dl", "dt", "em", "embed",
        "h1", "h2", "h3", "h4", "h5", "h6", "head", "hr", "i", "img", "li", "listing", "menu", "meta",
        "nobr", "ol", "p", "pre", "ruby", "s", "small", "span", "strong", "strike", "sub", "sup", "table",
        "tt", "u", "ul", "var"};
    if (tag.end) return tag.name == "br" || tag.name == "p";
    if (tag.name == "font") {
        for (const HtmlAttribute& attribute : tag.attributes)
            if (attribute.name == "color" || attribute.name == "face" || attribute.name == "size") return true;
        return false;
    }
    return names.count(tag.name) != 0;
}

// The MathML tokens, whose content is text and HTML's phrasing elements (but mglyph and malignmark).
bool isMathMlToken(std::string_view name) {
    return name == "mi" || name == "mo" || name == "mn" || name == "ms" || name == "mtext";
}

// Whether the element holds HTML: SVG's foreignObject, desc and title, MathML's tokens and its
// annotations in HTML.
bool holdsHtml(Space space, const HtmlTag& tag) {
    if (space == Space::Svg) return tag.name == "foreignobject" || tag.name == "desc" || tag.name == "title";
    if (space == Space::MathMl && isMathMlToken(tag.name)) return true;
    if (space != Space::MathMl || tag.name != "annotation-xml") return false;
    for (const HtmlAttribute& attribute : tag.attributes) {
        if (attribute.name != "encoding") continue;
        const std::string encoding = platform::asciiLower(std::string(attribute.value));
        return encoding == "text/html" || encoding == "application/xhtml+xml";
    }
    return false;
}

bool isNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// Names XML can hold without a namespace of their own: an ASCII name, or a prefix and a name.
bool isPlainName(std::string_view name) {
    if (name.empty() || !isNameStart(name[0])) return false;
    for (char c : name)
        if (!isNameChar(c)) return false;
    return true;
}

std::string_view namespaceOf(Space space) {
    return space == Space::Svg ? kSvgNamespace : space == Space::MathMl ? kMathMlNamespace : kXhtmlNamespace;
}

// One svg or math element of HTML text read as HTML's parser reads it, written as XML, or only
// followed to its end, which is all a reading that leaves the element in place needs: on a page
// of drawings, writing the XML was more than half of such a reading.
class ForeignReader {
public:
    enum class Output { Xml, EndOnly };

    ForeignReader(std::string_view markup, Output output) : in_(markup) {
        if (output == Output::Xml) writer_.emplace(XmlWriter::Style::Page);
    }

    // Reads the element whose start tag begins at start; where it ends.
    std::size_t read(std::size_t start) {
        std::size_t pos = start;
        while (pos < in_.size() && (pos == start || !open_.empty())) {
            if (in_[pos] != '<') {
                const std::size_t next = std::min(in_.find('<', pos), in_.size());
                text(in_.substr(pos, next - pos), XmlWriter::References::Kept);
                pos = next;
            } else if (in_.compare(pos, kCdataStart.size(), kCdataStart) == 0 && inForeignContent()) {
                const std::size_t from = pos + kCdataStart.size();
                const std::size_t end = std::min(in_.find(kCdataEnd, from), in_.size());
                text(in_.substr(from, end - from));
                pos = std::min(end + kCdataEnd.size(), in_.size());
            } else if (readHtmlTag(in_, pos, tag_, true)) {
                if (inForeignContent() && endsForeignContent(tag_)) {
                    closeForeignContent();
                    if (open_.empty()) return pos;
                    continue;  // the tag again, now in HTML
                }
                pos = tag_.end ? endTag() : startTag();
            } else {
                // Comments and declarations show nothing; a "<" of text is text.
                const std::size_t end = endOfHtmlMarkupDeclaration(in_, pos);
                if (end == pos + 1) text("<");
                pos = end;
            }
        }
        while (!open_.empty()) close();
        return std::min(pos, in_.size());
    }

    std::string release() { return writer_ ? writer_->release() : std::string(); }

private:
    struct Open {
        std::string lower;  // the name end tags give
        Space space;
        bool holdsHtml;
    };

    // Whether the content here is SVG or MathML, not HTML.
    bool inForeignContent() const { return !open_.empty() && open_.back().space != Space::Html && !open_.back().holdsHtml; }

    // What a start tag here begins, by HTML's parsing rules.
    Space spaceOfStartTag() const {
        const bool html = open_.empty() || open_.back().space == Space::Html || open_.back().holdsHtml;
        if (tag_.name == "svg" && (html || open_.back().space == Space::MathMl)) return Space::Svg;
        if (tag_.name == "math" && (html || open_.back().space == Space::MathMl)) return Space::MathMl;
        if (!html) return open_.back().space;
        if (!open_.empty() && open_.back().space == Space::MathMl && (tag_.name == "mglyph" || tag_.name == "malignmark"))
            return Space::MathMl;
        return Space::Html;
    }

    std::size_t startTag() {
        const Space space = open_.empty() ? (tag_.name == "svg" ? Space::Svg : Space::MathMl) : spaceOfStartTag();
        const bool rawText = space == Space::Html ? isElementOfKind(tag_.name, ElementKind::RawText) : tag_.name == "script";
        if (rawText) {
            // Scripts go with their text; a style sheet's text is written as it stands. One that
            // closes itself is empty.
            const bool empty = tag_.selfClosingSlash != std::string_view::npos;
            const std::size_t end = empty ? tag_.next : endOfHtmlRawText(in_, tag_.next, tag_.name);
            const bool script = tag_.name == "script";
            if (!script) {
                writeStartTag(space);
                text(in_.substr(tag_.next, end - tag_.next));
                endElement(XmlWriter::EmptyForm::EndTag);
            }
            HtmlTag endTag;
            return !empty && end < in_.size() && readHtmlTag(in_, end, endTag, false) ? endTag.next : end;
        }
        // Nesting deeper than HTML's parsing allows goes on at that depth.
        if (open_.size() >= kMaxNestingDepth || !isPlainName(tag_.name)) return tag_.next;
        writeStartTag(space);
        const bool voidElement = space == Space::Html && isElementOfKind(tag_.name, ElementKind::Void);
        // "/>" closes SVG and MathML elements; in what they hold it closes HTML ones too, as the
        // cleaning's own XHTML writes them.
        if (voidElement || tag_.selfClosingSlash != std::string_view::npos) {
            const bool endTag = space == Space::Html && !voidElement;
            endElement(endTag ? XmlWriter::EmptyForm::EndTag : XmlWriter::EmptyForm::SelfClosed);
        } else {
            open_.push_back({tag_.name, space, holdsHtml(space, tag_)});
        }
        return tag_.next;
    }

    void text(std::string_view content, XmlWriter::References references = XmlWriter::References::Escaped) {
        if (writer_) writer_->text(content, references);
    }

    void endElement(XmlWriter::EmptyForm empty) {
        if (writer_) writer_->endElement(empty);
    }

    void writeStartTag(Space space) {
        if (!writer_) return;
        const auto vocabulary = space == Space::Svg ? ForeignVocabulary::Svg : ForeignVocabulary::MathMl;
        writer_->startElement(space == Space::Html ? std::string_view(tag_.name) : foreignElementName(vocabulary, tag_.name));
        writer_->declareNamespace("", namespaceOf(space));
        for (const HtmlAttribute& attribute : tag_.attributes) {
            const std::string& name = attribute.name;
            // Event handlers are scripts; namespace declarations are the writer's.
            if (name.compare(0, 2, "on") == 0 || name == "xmlns" || name.compare(0, 6, "xmlns:") == 0) continue;
            const std::size_t colon = name.find(':');
            if (colon == std::string::npos) {
                if (!isPlainName(name)) continue;
                writer_->attribute(space == Space::Html ? std::string_view(name) : foreignAttributeName(vocabulary, name),
                                   attribute.value, XmlWriter::References::Kept);
                continue;
            }
            // A prefix HTML knows (xlink, xml), bound; another names no namespace and goes.
            const std::string_view prefix = std::string_view(name).substr(0, colon);
            const bool known = space == Space::Html ? prefix == kXmlPrefix : isForeignPrefixedAttribute(name);
            if (!known || !isPlainName(name.substr(colon + 1))) continue;
            if (prefix == kXlinkPrefix) writer_->declareNamespace(kXlinkPrefix, kXlinkNamespace);
            writer_->attribute(name, attribute.value, XmlWriter::References::Kept);
        }
    }

    std::size_t endTag() {
        for (std::size_t i = open_.size(); i-- > 0;) {
            if (open_[i].lower != tag_.name) continue;
            while (open_.size() > i) close();
            break;
        }
        return tag_.next;
    }

    // An HTML element here ends the SVG or MathML elements up to the HTML that holds them.
    void closeForeignContent() {
        while (!open_.empty() && inForeignContent()) close();
    }

    void close() {
        endElement(open_.back().space == Space::Html ? XmlWriter::EmptyForm::EndTag : XmlWriter::EmptyForm::SelfClosed);
        open_.pop_back();
    }

    std::string_view in_;
    std::optional<XmlWriter> writer_;  // none when only the end is wanted
    std::vector<Open> open_;
    HtmlTag tag_;
};

// A text for the marks that the markup does not hold: a random one, as an author could write any.
std::string uniqueMark(std::string_view markup) {
    static constexpr char kHex[] = "0123456789abcdef";
    constexpr int kMarkDigits = 16;
    std::random_device random;
    for (;;) {
        std::string mark = "<!--foreign-";
        for (int i = 0; i < kMarkDigits; ++i) mark += kHex[random() % 16];
        mark += '-';
        if (markup.find(mark) == std::string_view::npos) return mark;
    }
}

}  // namespace

bool beginsForeignElement(std::string_view markup, std::size_t pos) {
    for (std::string_view name : {std::string_view("svg"), std::string_view("math")}) {
        const std::size_t end = pos + 1 + name.size();
        if (end >= markup.size() || markup[pos] != '<') continue;
        if (platform::asciiLower(std::string(markup.substr(pos + 1, name.size()))) != name) continue;
        const char next = markup[end];
        if (next == ' ' || next == '\t' || next == '\n' || next == '\r' || next == '\f' || next == '/' || next == '>')
            return true;
    }
    return false;
}

std::size_t foreignElementEnd(std::string_view markup, std::size_t start) {
    return ForeignReader(markup, ForeignReader::Output::EndOnly).read(start);
}

ForeignContent::ForeignContent(std::string& markup) {
    std::string out;
    std::size_t copied = 0;
    std::size_t pos = 0;
    HtmlTag tag;
    while ((pos = markup.find('<', pos)) != std::string::npos) {
        if (beginsForeignElement(markup, pos)) {
            if (mark_.empty()) mark_ = uniqueMark(markup);
            ForeignReader reader(markup, ForeignReader::Output::Xml);
            const std::size_t end = reader.read(pos);
            out.append(markup, copied, pos - copied);
            out += mark_ + std::to_string(parts_.size()) + std::string(kMarkEnd);
            parts_.push_back(reader.release());
            copied = pos = end;
        } else if (readHtmlTag(markup, pos, tag, false)) {
            pos = afterHtmlTag(markup, tag);
        } else {
            pos = endOfHtmlMarkupDeclaration(markup, pos);
        }
    }
    if (parts_.empty()) return;
    out.append(markup, copied, std::string::npos);
    markup.swap(out);
}

void ForeignContent::restore(std::string& cleaned) const {
    if (parts_.empty()) return;
    std::string out;
    std::vector<bool> restored(parts_.size(), false);
    std::size_t copied = 0;
    for (std::size_t pos = cleaned.find(mark_); pos != std::string::npos; pos = cleaned.find(mark_, pos + 1)) {
        std::size_t at = pos + mark_.size();
        std::size_t index = 0;
        const std::size_t digits = at;
        while (at < cleaned.size() && cleaned[at] >= '0' && cleaned[at] <= '9' && index < parts_.size())
            index = index * 10 + static_cast<std::size_t>(cleaned[at++] - '0');
        if (at == digits || index >= parts_.size() || restored[index] || cleaned.compare(at, kMarkEnd.size(), kMarkEnd) != 0)
            continue;
        restored[index] = true;
        out.append(cleaned, copied, pos - copied);
        out += parts_[index];
        copied = at + kMarkEnd.size();
    }
    out.append(cleaned, copied, std::string::npos);
    cleaned.swap(out);
}

}  // namespace epub
