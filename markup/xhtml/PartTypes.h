#pragma once
// What the parts of a page are, said as an EPUB 3 page says it: epub:type.
#include <xercesc/dom/DOMDocument.hpp>

#include "core/EpubVersion.h"

namespace epub {

// In an EPUB 3 page, an element that says what it is with a role of the digital publishing
// roles (doc-chapter, doc-footnote, doc-noteref, ...) gets the term of EPUB's structural
// semantics that the role stands for (chapter, footnote, noteref; doc-pagelist is page-list),
// and a footnote pattern without roles (a link to an id of the page of the class footnote,
// footnote-ref or footnote-reference, as documentation generators write it) gets noteref on its link and footnote on its
// note, with the roles doc-noteref and doc-footnote where the element has no role. An element
// that already has an epub:type keeps it. Runs before the page is made valid, which drops a role
// the element may not take (doc-chapter on an article) after its term is taken. EPUB 2 pages,
// which have no epub:type, stay as they are. Raises only the XML library's exceptions.
void markPartTypes(xercesc::DOMDocument& page, EpubVersion version);

}  // namespace epub
