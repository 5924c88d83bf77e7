#pragma once
// The XML library's start-up and shutdown, its strings, and its error reports.
#include <string>
#include <xercesc/util/XercesDefs.hpp>

namespace epub {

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
