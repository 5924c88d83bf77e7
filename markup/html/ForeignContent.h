#pragma once
// The SVG drawings and MathML formulas of a page, kept out of Tidy's way. Tidy lower-cases their
// names (viewBox, linearGradient), indents the text of their tokens, moves their style elements to
// the head and leaves prefixes undeclared; the XML parser then refuses the page, and the
// validity pass would take what it parses for XHTML.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace epub {

class ForeignContent {
public:
    // Takes every svg and math element out of the markup, as HTML's parser reads it (names as
    // SVG and MathML spell them, "/>" closing an element, the xlink and xml prefixes bound,
    // scripts and event handlers left out), into well-formed XML of its own. A comment that the
    // markup holds nowhere else marks its place.
    explicit ForeignContent(std::string& markup);

    // Puts the elements back in place of their marks in what Tidy made of the markup.
    void restore(std::string& cleaned) const;

private:
    std::string mark_;  // what each mark begins with: "<!--" and a text the markup does not hold
    std::vector<std::string> parts_;
};

// Whether a start tag of an svg or math element begins at pos.
bool beginsForeignElement(std::string_view markup, std::size_t pos);

// The end of the svg or math element whose start tag begins at `start`, as HTML's parser ends
// it: after its end tag, before an HTML element that ends it, or at the end of the text.
std::size_t foreignElementEnd(std::string_view markup, std::size_t start);

}  // namespace epub
