#pragma once
// Writing a DOM document out as UTF-8 text.
#include <string>
#include <xercesc/dom/DOMDocument.hpp>

namespace epub {

// The document as the XML library writes it: UTF-8 with a byte-order mark, an XML declaration,
// default content kept, the declaration and the document type on lines of their own, a line end
// at the end. Raises epubMarkupError for a document the library cannot write whole, and the XML
// library's own exceptions.
std::string serializeDocument(const xercesc::DOMDocument& document);

}  // namespace epub
