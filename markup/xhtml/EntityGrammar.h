#pragma once
// Entity declarations parsed once per process into grammar pools that parsers share.
#include <xercesc/framework/XMLGrammarPool.hpp>

#include <string>

namespace epub {

// The system id the declarations are kept under: a parser given the pool (with cached grammars
// in use) takes them from it for a document type whose external subset has that id and that has
// no internal subset.
enum class EntityGrammarKey {
    CleanedPage,      // the document type the cleaning gives every page: the XHTML entity sets
    ResolvedSubset,   // any external subset of a page read as XML, as a resolver that gives the
                      // declarations names it: the XHTML entity sets and the rest of HTML's named
                      // references ("&OverBar;" of MathML's sets), which browsers know in XHTML
};

const char16_t* entityGrammarSystemId(EntityGrammarKey key);
// The text of the declarations, as a DTD.
const std::string& entityGrammarDeclarations(EntityGrammarKey key);

// Made on first use, after the XML library has started, and so gone before it stops. A locked
// pool is only read, so parsers on several threads share it.
xercesc::XMLGrammarPool* entityGrammarPool(EntityGrammarKey key);

}  // namespace epub
