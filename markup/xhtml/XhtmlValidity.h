#pragma once
// Making a parsed page a valid page of its book's version of EPUB, and checking that it is one:
// XHTML 1.1 as EPUB 2 reads it, HTML5 as EPUB 3 does.
#include <string>
#include <xercesc/dom/DOMDocument.hpp>

#include "core/EpubVersion.h"

namespace epub {

// Rewrites the page in place after the table of what a page of `version` may hold
// (XhtmlElementTable: XHTML 1.1's for EPUB 2, HTML5's for EPUB 3, where an element's content
// depends on where it stands):
// scripts go, noscript gives way to its content (the
// book has no scripts); elements a page may not hold give way to their content; the head keeps
// its first title; the rows of a table with row groups go into bodies, its groups in order; text and elements where their parent may not hold them are
// wrapped in an element that may (div in body, li in ul, ...); attributes the element may not
// carry are dropped, those with a CSS equivalent become declarations of its style; an HTML5
// canvas that holds nothing to show in its place goes (it draws by script only); an img gets
// its required alt, an element that cannot get a required attribute gives way to its content;
// ids are made unique and valid (makeIdsUnique); the rules the cleaning made get their style
// text unescaped (unescapeMadeStyleRules); a reference to a host without a scheme
// ("//host/path") gets the scheme of the web page it was saved from (loadedReference). Elements
// of other namespaces stay as they are, but for that rule on their href and xlink:href.
// Raises only the XML library's exceptions.
void makeValidXhtml(xercesc::DOMDocument& document, EpubVersion version = kDefaultEpubVersion);

// The first way the page breaks the table of `version`, as "element: what"; empty when it keeps
// to it.
std::string xhtmlValidityFault(const xercesc::DOMDocument& document, EpubVersion version = kDefaultEpubVersion);

}  // namespace epub
