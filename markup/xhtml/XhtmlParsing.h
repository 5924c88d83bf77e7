#pragma once
// Parsing cleaned pages into Xerces DOM documents.
#include <memory>
#include <string>
#include <xercesc/dom/DOMDocument.hpp>

#include "markup/xml/XmlLibrary.h"
#include "markup/xml/XmlReleased.h"

namespace epub {

using DocumentPtr = XmlReleased<xercesc::DOMDocument>;

// Each gives a document with a root element, or raises: epubMarkupError, with the reason, for
// text that is no XML document; epubCantCreateEpub when the XML library did not start.

// cleanMarkup, then parseCleanedXhtml; the page's ids are made unique and valid (makeIdsUnique).
DocumentPtr parseXhtml(const std::string& text);
// parseCleanedXhtml, then makeIdsUnique: parseXhtml for text that cleanMarkup has written.
DocumentPtr parseCleanedPage(const std::string& cleaned);
// Parses what cleanMarkup wrote, with the XHTML entities declared from memory.
DocumentPtr parseCleanedXhtml(const std::string& cleaned);

}  // namespace epub
