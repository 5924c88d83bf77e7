#pragma once
// The MathML of a page as the book's version of EPUB carries it.
#include <xercesc/dom/DOMDocument.hpp>

#include "core/EpubVersion.h"

namespace epub {

// EPUB 2 pages may hold MathML only inside an ops:switch: each formula goes into its
// ops:case (required-namespace MathML), and its ops:default holds a text for readers without
// MathML: the formula's alttext, else its annotation, else its text. EPUB 3 pages hold MathML
// as it is. Raises only the XML library's exceptions.
void carryMath(xercesc::DOMDocument& document, EpubVersion version);

}  // namespace epub
