#pragma once
// Repairs of the text Tidy writes, made before it is parsed as XML.
#include <string>
#include <string_view>

namespace epub {

// The XHTML 1.1 document type, which every cleaned page gets.
extern const std::string_view xhtml11Doctype;

// Tidy writes the XHTML 1.0 Strict document type; the page gets the XHTML 1.1 one instead.
void useXhtml11Doctype(std::string& markup);
// Ampersands that start no known reference are escaped; the references of HTML that XHTML does
// not declare become character references.
void escapeStrayAmpersands(std::string& markup);
// Server-side sections ("<%= x %>", "<# x #>"), which Tidy passes on as they stand and no XML
// parser reads, become the text that browsers show for them.
void escapeServerSections(std::string& markup);
// Tidy's clean-up merges nested inline elements of one kind into one, and can write an
// attribute both had twice (`<span title="a" class="c c" title="a">`), which no XML parser
// reads: the page could not be saved. A start tag keeps the first of each name.
void dropRepeatedAttributes(std::string& markup);

}  // namespace epub
