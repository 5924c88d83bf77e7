#pragma once
// Leaving out of UTF-8 text the characters that an XML 1.0 document cannot hold.
#include <string>

namespace epub {

// Drops C0 controls other than tab, line feed and carriage return, U+FFFE, U+FFFF and
// surrogate code points (as UTF-8 forms them when a lone one was encoded). Converters of manual
// pages leave ESC in their output; one such character made the whole page unreadable as XML.
void dropNonXmlCharacters(std::string& text);

}  // namespace epub
