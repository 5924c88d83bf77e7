#pragma once
// What a saved page becomes in a book of each version of EPUB: the one place where the book's
// version decides the markup of its pages.
#include <string>
#include <xercesc/dom/DOMDocument.hpp>

#include "core/EpubVersion.h"

namespace epub {

// Gives a page that makeValidXhtml and makeAccessible have made the form of `version`:
// - MathML as the version carries it (carryMath: behind an ops:switch in EPUB 2, as it is in
//   EPUB 3);
// - EPUB 2: otherwise the valid XHTML 1.1 page as it stands;
// - EPUB 3: the same page in the XHTML syntax of HTML5: the document type <!DOCTYPE html>, and
//   what XHTML 1.1 has but HTML5 no longer has in its HTML5 form (makeValidXhtml has made its
//   acronym, tt and big the HTML5 elements that stand for them): a presentational attribute (align, valign, width,
//   border, cellpadding, ...) a declaration of the element's style where CSS has one, and goes;
//   the other attributes HTML5 lacks (summary, charset, rev, longdesc, profile, scheme, ...)
//   go; a meta element that names no property HTML5 knows goes, as does an area that leads
//   nowhere; a map gets the name its id gives it, a usemap that is no "#name" goes, a param
//   without a value gets an empty one, an object with neither data nor type gives way to its
//   content. The language stays in xml:lang and lang, the namespace in xmlns.
// Raises only the XML library's exceptions.
void formPageFor(xercesc::DOMDocument& page, EpubVersion version);

}  // namespace epub
