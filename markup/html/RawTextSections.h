#pragma once
// The text of a page's style sheets and scripts made safe for the CDATA sections Tidy puts it in.
#include <optional>
#include <string>
#include <string_view>

namespace epub {

// Tidy writes the text of a raw-text element (style, script) as it stands, inside a CDATA
// section of its own unless the text holds "<![CDATA[" already. A "]]>" in the text ends that
// section early (a style sheet's content: "]]>", or the comment "/*]]>*/" after no opening
// one), and sections of the author's that XML cannot read as such (one left open, a "<" or
// "]]>" outside them) break the page too: the whole page was lost. The text of such an element
// becomes one CDATA section here, each "]]>" in it split across two, so that XML reads back
// exactly the text HTML read. Text that Tidy's section holds already is left as it is.
// Nothing (no copy) when no element needs it.
std::optional<std::string> protectRawText(std::string_view markup);

}  // namespace epub
