// Reading the start tags of an HTML page as browsers read them, before the page is cleaned.
#include "markup/html/HtmlStartTags.h"

#include "markup/html/ElementKinds.h"
#include "markup/html/ForeignContent.h"
#include "markup/html/HtmlTags.h"

namespace epub {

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
            pos = endOfHtmlMarkupDeclaration(page, pos);
        }
    }
    if (out) out->append(page, copied, std::string_view::npos);
    return out;
}

}  // namespace epub
