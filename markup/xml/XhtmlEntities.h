#pragma once
// The XHTML character entities, declared in memory so that no DTD is ever fetched.
#include <cstddef>

namespace epub {

// The XHTML 1.1 character-entity module with the Latin 1, Symbols and Special sets written out
// in it; ASCII, CR LF line ends. xhtmlEntityDeclarationsSize excludes the terminating zero.
extern const char xhtmlEntityDeclarations[];
extern const std::size_t xhtmlEntityDeclarationsSize;

// The names of the general entities declared there, in declaration order.
extern const char* const xhtmlEntityNames[];
extern const std::size_t xhtmlEntityCount;
// The character each of them stands for, in the same order (all lie in the Basic Multilingual Plane).
extern const char16_t xhtmlEntityCharacters[];

}  // namespace epub
