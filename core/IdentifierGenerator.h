#pragma once
// Identifiers for books and resources: random version-4 UUIDs.
#include <string>

namespace epub {

// A random version-4 UUID: 36 lower-case characters, groups 8-4-4-4-12, no braces.
std::u16string newIdentifier();

}  // namespace epub
