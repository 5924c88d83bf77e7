// The text of a page's style sheets and scripts made safe for the CDATA sections Tidy puts it in.
#include "markup/html/RawTextSections.h"

#include "markup/html/ElementKinds.h"
#include "markup/html/HtmlTags.h"
#include "markup/xml/XmlWriter.h"

namespace epub {

namespace {

constexpr std::string_view kSectionStart = "<![CDATA[";
constexpr std::string_view kSectionEnd = "]]>";
constexpr std::size_t npos = std::string_view::npos;

// Whether XML reads the text back as it is once Tidy has written it: wrapped in Tidy's own
// section when it holds no "<![CDATA[", else as it stands, text and the author's sections.
bool readsBack(std::string_view text) {
    if (text.find(kSectionStart) == npos) return text.find(kSectionEnd) == npos;
    for (std::size_t pos = 0;;) {
        const std::size_t start = text.find(kSectionStart, pos);
        const std::string_view outside = text.substr(pos, start == npos ? npos : start - pos);
        if (outside.find('<') != npos || outside.find(kSectionEnd) != npos) return false;
        if (start == npos) return true;
        const std::size_t end = text.find(kSectionEnd, start + kSectionStart.size());
        if (end == npos) return false;
        pos = end + kSectionEnd.size();
    }
}

}  // namespace

std::optional<std::string> protectRawText(std::string_view markup) {
    std::string out;
    std::size_t copied = 0;
    bool changed = false;
    HtmlTag tag;
    std::size_t pos = 0;
    while ((pos = markup.find('<', pos)) != npos) {
        if (!readHtmlTag(markup, pos, tag, false)) {
            pos = endOfHtmlMarkupDeclaration(markup, pos);
            continue;
        }
        pos = tag.next;
        // Tidy reads "<script src="a.js"/>", as the pages are serialized, as an element that
        // holds nothing.
        if (tag.end || tag.selfClosingSlash != npos || !isElementOfKind(tag.name, ElementKind::RawText)) continue;
        const std::size_t close = endOfHtmlRawText(markup, pos, tag.name);
        const std::string_view text = markup.substr(pos, close - pos);
        if (!readsBack(text)) {
            if (!changed) out.reserve(markup.size() + markup.size() / 16);
            changed = true;
            out.append(markup.substr(copied, pos - copied));
            XmlWriter::appendCdata(out, text);
            copied = close;
        }
        pos = close;
    }
    if (!changed) return std::nullopt;
    out.append(markup.substr(copied));
    return out;
}

}  // namespace epub
