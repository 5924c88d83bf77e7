#pragma once
// Book and resource identifiers: random UUIDs, and name-based ones for books that carry their own ID.
#include <string>

namespace epub {

// A random version-4 UUID: 36 lower-case characters, groups 8-4-4-4-12, no braces.
std::u16string newIdentifier();

// The name-based version-5 UUID (SHA-1) of `name`, read as UTF-8, in the namespace
// kBookNamespace; same text form as newIdentifier(). The same name always gives the same UUID.
std::u16string nameIdentifier(const std::u16string& name);

// The namespace of nameIdentifier, fixed so that a book's identifier can be derived elsewhere
// (uuid5(UUID("dc903485-..."), name) in any RFC 4122 library).
extern const char kBookNamespace[];

}  // namespace epub
