#pragma once
// The XML library's start-up and shutdown, its strings, and the messages of its errors.
#include <string>
#include <xercesc/util/XercesDefs.hpp>

namespace epub {

// Raises epubCantCreateEpub with the library's message when the XML library failed to start
// at load time.
void requireXmlLibrary();

// Xerces string <-> our strings.
std::u16string fromXml(const XMLCh* text);
std::string utf8FromXml(const XMLCh* text);

// What the exception in flight says, for an error that tells why: the XML library's message
// (with the line and column of a parse error), or what() of any other; call it from a catch
// block.
std::u16string xmlErrorMessage();

}  // namespace epub
