#pragma once
// Writing a DOM document out as UTF-8 text.
#include <string>
#include <xercesc/dom/DOMDocument.hpp>

namespace epub {

// Whether an element (its local name) holds raw text, which HTML reads as it stands.
using RawTextTest = bool (*)(const XMLCh* localName);

// The document written with the page style of the XML writer: UTF-8 with a byte-order mark, an
// XML declaration, every attribute, namespaces declared where nobody did (as Xerces-C's serializer
// declares them), the declaration and the document type on lines of their own, a line end at the
// end. With `isRawText`, the text of raw-text elements that the writer would escape goes in CDATA
// sections instead, so that HTML reads the same text there as XML does ("div > p", not
// "div &gt; p"). Raises the XML library's transcoding error for text that is no UTF-16.
std::string serializeDocument(const xercesc::DOMDocument& document, RawTextTest isRawText = nullptr);

}  // namespace epub
