#pragma once
// Making a parsed page a valid XHTML 1.1 page as EPUB 2 reads it, and checking that it is one.
#include <string>
#include <xercesc/dom/DOMDocument.hpp>

namespace epub {

// Rewrites the page in place after the table of what a page may hold (XhtmlElementTable):
// entity references become their characters; scripts go, noscript gives way to its content (the
// book has no scripts); elements a page may not hold give way to their content; the head keeps
// its first title; the rows of a table with row groups go into bodies, its groups in order; text and elements where their parent may not hold them are
// wrapped in an element that may (div in body, li in ul, ...); attributes the element may not
// carry are dropped, those with a CSS equivalent become declarations of its style; an img gets
// its required alt, an element that cannot get a required attribute gives way to its content;
// ids are made unique and valid (makeIdsUnique); the rules the cleaning made get their style
// text unescaped (unescapeMadeStyleRules). Elements of other namespaces stay as they are.
// Raises only the XML library's exceptions.
void makeValidXhtml(xercesc::DOMDocument& document);

// The first way the page breaks the table, as "element: what"; empty when it keeps to it.
std::string xhtmlValidityFault(const xercesc::DOMDocument& document);

}  // namespace epub
