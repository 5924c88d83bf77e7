#pragma once
// Reading the start tags of an HTML page as browsers read them, before the page is cleaned.
#include <optional>
#include <string>
#include <string_view>

namespace epub {

// "/>" closes only void elements in HTML ("<br/>"): "<a href="x"/>text</a>" is a link around its
// text, and Tidy would read an empty link before it. The page with the "/" of every other HTML
// start tag left out; SVG and MathML, whose "/>" closes an element, keep theirs, as do comments
// and raw text, and so do script and style, which would take the rest of the page for their text. For pages as their authors wrote them, not for the XHTML the cleaning writes,
// where "<a id="x"/>" is empty. A "<" in the text of a title or textarea, which Tidy would read
// as a tag, is escaped: browsers show it. A document type loses its internal subset, which
// browsers do not read: its first ">" ends it, and the rest is text. Nothing (no copy) when
// nothing changes.
std::optional<std::string> htmlAsBrowsersRead(std::string_view page);

}  // namespace epub
