#pragma once
// The characters of element names that every XML 1.0 parser reads: the name classes of XML 1.0
// up to its fourth edition. Later editions admit more, which many parsers still refuse.
// The colon is in neither set, so a name built from them needs no namespace.

namespace epub {

bool isPortableNameStartChar(char16_t c);
bool isPortableNameChar(char16_t c);

}  // namespace epub
