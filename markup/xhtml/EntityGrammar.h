#pragma once
// The XHTML entity declarations parsed once per process into a grammar pool that parsers share.
#include <xercesc/framework/XMLGrammarPool.hpp>

namespace epub {

// The system id the declarations are kept under: a parser given the pool (with cached grammars
// in use) takes them from it for a document type whose external subset has that id and that has
// no internal subset.
enum class EntityGrammarKey {
    CleanedPage,      // the document type the cleaning gives every page
    ResolvedSubset,   // any external subset, as a resolver that gives the declarations names it
};

const char16_t* entityGrammarSystemId(EntityGrammarKey key);

// Made on first use, after the XML library has started, and so gone before it stops. A locked
// pool is only read, so parsers on several threads share it.
xercesc::XMLGrammarPool* entityGrammarPool(EntityGrammarKey key);

}  // namespace epub
