// Reading the start tags of an HTML page as browsers read them, before the page is cleaned.
#include "markup/html/HtmlStartTags.h"

#include "markup/html/ElementKinds.h"
#include "markup/html/ForeignContent.h"
#include "markup/html/HtmlTags.h"
#include "platform/Strings.h"

namespace epub {

namespace {

constexpr std::string_view kDoctype = "<!doctype";

// For a declaration from pos to end: where the internal subset of a document type begins, npos
// when it is no document type or has none.
std::size_t doctypeSubset(std::string_view page, std::size_t pos, std::size_t end) {
    if (platform::asciiLower(std::string(page.substr(pos, kDoctype.size()))) != kDoctype) return std::string_view::npos;
    const std::size_t subset = page.find('[', pos);
    return subset < end ? subset : std::string_view::npos;
}

}  // namespace

std::optional<std::string> htmlAsBrowsersRead(std::string_view page) {
    std::optional<std::string> out;
    std::size_t copied = 0;
    std::size_t pos = 0;
    HtmlTag tag;
    while ((pos = page.find('<', pos)) != std::string_view::npos) {
        if (beginsForeignElement(page, pos)) {
            pos = foreignElementEnd(page, pos);
        } else if (readHtmlTag(page, pos, tag, false)) {
            const bool rawText = !tag.end && holdsOnlyText(tag.name);
            // A script or style that closes itself stays empty: opened, it would take the rest
            // of the page for its text.
            if (!tag.end && tag.selfClosingSlash != std::string_view::npos && !rawText &&
                !isElementOfKind(tag.name, ElementKind::Void)) {
                if (!out) out.emplace().reserve(page.size());
                out->append(page, copied, tag.selfClosingSlash - copied);
                copied = tag.selfClosingSlash + 1;
            }
            const bool opensRawText = rawText && tag.selfClosingSlash == std::string_view::npos;
            pos = opensRawText ? endOfHtmlRawText(page, tag.next, tag.name) : tag.next;
            // Tidy reads markup in the text of a title or textarea, which browsers show as text;
            // one without its end tag is left to Tidy's repairs.
            if (opensRawText && pos < page.size() && !isElementOfKind(tag.name, ElementKind::RawText)) {
                for (std::size_t lt = page.find('<', tag.next); lt < pos; lt = page.find('<', lt + 1)) {
                    if (!out) out.emplace().reserve(page.size());
                    out->append(page, copied, lt - copied).append("&lt;");
                    copied = lt + 1;
                }
            }
        } else {
            const std::size_t end = endOfHtmlMarkupDeclaration(page, pos);
            // A document type ends at its first ">", and what follows is text. Tidy reads an
            // internal subset up to its "]>" and writes its own document type ahead of the rest,
            // which no XML parser reads: the page keeps the document type without it.
            const std::size_t subset = doctypeSubset(page, pos, end);
            if (subset != std::string_view::npos) {
                if (!out) out.emplace().reserve(page.size());
                out->append(page, copied, subset - copied);
                copied = page[end - 1] == '>' ? end - 1 : end;
            }
            pos = end;
        }
    }
    if (out) out->append(page, copied, std::string_view::npos);
    return out;
}

}  // namespace epub
