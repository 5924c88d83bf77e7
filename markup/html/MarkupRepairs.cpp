// Repairs of the text Tidy writes, made before it is parsed as XML.
#include "markup/html/MarkupRepairs.h"

#include <unordered_set>
#include <utility>

#include "markup/html/HtmlTags.h"
#include "markup/html/NamedReferences.h"
#include "markup/xml/XhtmlEntities.h"

namespace epub {

const std::string_view xhtml11Doctype =
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" "
    "\"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">";

// Tidy writes the XHTML 1.0 Strict document type; the entity grammar is cached under the
// XHTML 1.1 one, which is also the document type EPUB 2 requires of its pages.
void useXhtml11Doctype(std::string& markup) {
    const std::size_t start = markup.find("<!DOCTYPE");
    if (start == std::string::npos || start > markup.find("<html")) return;
    const std::size_t end = markup.find('>', start);
    if (end == std::string::npos) return;
    markup.replace(start, end + 1 - start, xhtml11Doctype);
}

namespace {

bool isAsciiAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}


bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}


// Comments, CDATA sections and processing instructions hold text that is no markup. For the
// "<" at pos: the end of the section it starts, or pos + 1 when it starts none.
std::size_t endOfVerbatim(std::string_view markup, std::size_t pos) {
    static const std::pair<std::string_view, std::string_view> verbatim[] = {
        {"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}};
    for (const auto& [open, close] : verbatim) {
        if (markup.compare(pos, open.size(), open) != 0) continue;
        const std::size_t end = markup.find(close, pos + open.size());
        return end == std::string_view::npos ? markup.size() : end + close.size();
    }
    return pos + 1;
}

// The reference that starts at the ampersand at pos: its length, when it is a character
// reference or names a declared entity or a reference of HTML (`html` then set); 0 otherwise.
std::size_t referenceLength(std::string_view markup, std::size_t pos, const NamedReference*& html) {
    // The names XHTML declares for what HTML means by them too; "lang" and "rang" it declares
    // for other angle brackets than those browsers show.
    static const std::unordered_set<std::string_view> declared = [] {
        std::unordered_set<std::string_view> names;
        for (std::size_t i = 0; i < xhtmlEntityCount; ++i) {
            const NamedReference* same = namedReference(xhtmlEntityNames[i]);
            if (!same || (same->first == xhtmlEntityCharacters[i] && !same->second)) names.insert(xhtmlEntityNames[i]);
        }
        return names;
    }();
    html = nullptr;
    std::size_t end = pos + 1;
    if (end < markup.size() && markup[end] == '#') {
        ++end;
        const bool hex = end < markup.size() && (markup[end] == 'x' || markup[end] == 'X');
        if (hex) ++end;
        const std::size_t digits = end;
        while (end < markup.size() && (hex ? isHexDigit(markup[end]) : (markup[end] >= '0' && markup[end] <= '9'))) ++end;
        if (end == digits) return 0;
    } else {
        while (end < markup.size() && isAsciiAlnum(markup[end])) ++end;
        const std::string_view name = markup.substr(pos + 1, end - pos - 1);
        if (!declared.count(name) && !(html = namedReference(name))) return 0;
    }
    return end < markup.size() && markup[end] == ';' ? end + 1 - pos : 0;
}

}  // namespace

// With preserve-entities Tidy passes on every ampersand as the author wrote it: bare ones
// ("AT&T") make the page malformed, references to undeclared entities would be dropped by the
// parser without a word. Escaping them keeps them as the text the author wrote. References of
// HTML that the XHTML entity sets lack ("&check;", "&NotEqual;") become character references,
// the characters browsers show for them. Comments, CDATA sections and processing instructions
// hold no references and stay as they are.
void escapeStrayAmpersands(std::string& markup) {
    std::string out;
    std::size_t copied = 0;
    std::size_t pos = 0;
    while ((pos = markup.find_first_of("&<", pos)) != std::string::npos) {
        if (markup[pos] == '<') {
            pos = endOfVerbatim(markup, pos);
            continue;
        }
        const NamedReference* html = nullptr;
        if (const std::size_t length = referenceLength(markup, pos, html)) {
            if (html) {
                out.append(markup, copied, pos - copied);
                out.append(numericReferences(*html));
                copied = pos + length;
            }
            pos += length;
            continue;
        }
        out.append(markup, copied, pos + 1 - copied);
        out.append("amp;");
        copied = ++pos;
    }
    if (copied == 0) return;
    out.append(markup, copied, std::string::npos);
    markup.swap(out);
}

void escapeServerSections(std::string& markup) {
    std::string out;
    std::size_t copied = 0;
    std::size_t pos = 0;
    while ((pos = markup.find('<', pos)) != std::string::npos) {
        const char next = pos + 1 < markup.size() ? markup[pos + 1] : '\0';
        if (next != '%' && next != '#') {
            pos = endOfVerbatim(markup, pos);
            continue;
        }
        out.append(markup, copied, pos - copied);
        out.append("&lt;");
        copied = ++pos;
    }
    if (copied == 0) return;
    out.append(markup, copied, std::string::npos);
    markup.swap(out);
}

void dropRepeatedAttributes(std::string& markup) {
    std::string out;
    std::size_t copied = 0;
    std::size_t pos = 0;
    HtmlTag tag;
    while ((pos = markup.find('<', pos)) != std::string::npos) {
        if (!readHtmlTag(markup, pos, tag, true) || tag.end) {
            pos = endOfVerbatim(markup, pos);
            continue;
        }
        for (const auto& [from, to] : tag.leftOut) {
            out.append(markup, copied, from - copied);
            copied = to;
        }
        pos = tag.next;
    }
    if (copied == 0) return;
    out.append(markup, copied, std::string::npos);
    markup.swap(out);
}

}  // namespace epub
