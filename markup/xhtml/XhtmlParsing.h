#pragma once
// Parsing cleaned pages into Xerces DOM documents.
#include <memory>
#include <string>
#include <xercesc/dom/DOMDocument.hpp>

#include "markup/xhtml/XhtmlIds.h"
#include "markup/xml/XmlLibrary.h"
#include "markup/xml/XmlReleased.h"

namespace epub {

using DocumentPtr = XmlReleased<xercesc::DOMDocument>;

// Each gives a document with a root element, or raises: epubMarkupError, with the reason, for
// text that is no XML document; epubCantCreateEpub when the XML library did not start.

// cleanMarkup, then parseCleanedXhtml, reading the page as HTML reads it: the line break right
// after a pre's start tag is dropped; the page's ids are made unique and valid (makeIdsUnique),
// and the ids renamed go into `renamed` when it is given.
DocumentPtr parseXhtml(const std::string& text, RenamedIds* renamed = nullptr);
// parseCleanedXhtml, then the rest of parseXhtml: parseXhtml for text that cleanMarkup has written.
DocumentPtr parseCleanedPage(const std::string& cleaned, RenamedIds* renamed = nullptr);
// Parses what cleanMarkup wrote, with the XHTML entities declared from memory.
DocumentPtr parseCleanedXhtml(const std::string& cleaned);
// A deep copy of a document that parseCleanedXhtml gave (and that may have been changed since),
// as parseCleanedXhtml would give it from the document's text: neighbouring texts joined, the
// document type a plain one of the same name and identifiers. Much cheaper than writing the
// document out and parsing it again. Raises epubMarkupError with the library's reason, and for a
// document read without namespaces.
DocumentPtr copyDocument(const xercesc::DOMDocument& document);

}  // namespace epub
