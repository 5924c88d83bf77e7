#pragma once
// Markup cleaning with HTML Tidy and parsing into Xerces DOM documents.
#include <memory>
#include <string>
#include <xercesc/dom/DOMDocument.hpp>

namespace epub {

// Owns a DOM document and gives it back through its own release operation.
struct DocumentReleaser {
    void operator()(xercesc::DOMDocument* document) const {
        if (document) document->release();
    }
};
using DocumentPtr = std::unique_ptr<xercesc::DOMDocument, DocumentReleaser>;

// One Tidy run with the fixed options; UTF-8 in, XHTML (UTF-8) out. Never raises for bad markup.
std::string cleanMarkup(const std::string& text);

// cleanMarkup, then parse with the XHTML entities declared from memory. No document (null) when
// parsing fails; failures are reported on standard output.
DocumentPtr parseXhtml(const std::string& text);

// Raises epubCantCreateEpub with the library's message when the XML library failed to start
// at load time.
void requireXmlLibrary();

// Xerces string <-> our strings.
std::u16string fromXml(const XMLCh* text);
std::string utf8FromXml(const XMLCh* text);

// Writes the "Exception message is: " / "Unexpected Exception " lines for the exception in
// flight; call it from a catch (...) block.
void reportXmlException();

}  // namespace epub
