// Entity declarations parsed once per process into grammar pools that parsers share.
#include "markup/xhtml/EntityGrammar.h"

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/XMLGrammarPoolImpl.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <memory>

#include "markup/html/NamedReferences.h"
#include "markup/xml/XhtmlEntities.h"

using namespace xercesc;

namespace epub {

namespace {

// Parsing the declarations took a good part of every page's parse.
class EntityGrammar {
public:
    // The parser lives only as long as this constructor. It is handed the pool and does not own
    // it, so the grammar stays behind in pool_ when the parser goes.
    EntityGrammar(const std::string& declarations, const char16_t* systemId)
        : pool_(std::make_unique<XMLGrammarPoolImpl>(XMLPlatformUtils::fgMemoryManager)) {
        XercesDOMParser parser(nullptr, XMLPlatformUtils::fgMemoryManager, pool_.get());
        parser.useScanner(XMLUni::fgDGXMLScanner);
        parser.setValidationScheme(XercesDOMParser::Val_Never);
        parser.setDoNamespaces(true);
        parser.setLoadExternalDTD(false);
        // The last argument leaves the bytes with the caller: the source only borrows them, so the
        // declarations must live until loadGrammar returns.
        MemBufInputSource entities(reinterpret_cast<const XMLByte*>(declarations.data()), declarations.size(),
                                   systemId, false);
        // The last argument puts the grammar into the pool; without it the grammar would go with
        // the parser. Locking has to come after, since a locked pool takes no more grammars.
        parser.loadGrammar(entities, Grammar::DTDGrammarType, true);
        pool_->lockPool();
    }
    EntityGrammar(const EntityGrammar&) = delete;
    EntityGrammar& operator=(const EntityGrammar&) = delete;

    XMLGrammarPool* pool() const { return pool_.get(); }

private:
    std::unique_ptr<XMLGrammarPoolImpl> pool_;
};

}  // namespace

const char16_t* entityGrammarSystemId(EntityGrammarKey key) {
    return key == EntityGrammarKey::CleanedPage ? u"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd" : u"entities";
}

const std::string& entityGrammarDeclarations(EntityGrammarKey key) {
    // The XHTML sets stand first in the joined text: where a name is declared twice, XML keeps the
    // first declaration.
    static const std::string xhtml(xhtmlEntityDeclarations, xhtmlEntityDeclarationsSize);
    static const std::string html = xhtml + namedReferenceDeclarations();
    return key == EntityGrammarKey::CleanedPage ? xhtml : html;
}

XMLGrammarPool* entityGrammarPool(EntityGrammarKey key) {
    if (key == EntityGrammarKey::CleanedPage) {
        // Each branch has its own static, so only the declarations asked for are parsed, and
        // threads arriving together wait for one construction.
        static const EntityGrammar cleaned(entityGrammarDeclarations(key), entityGrammarSystemId(key));
        return cleaned.pool();
    }
    static const EntityGrammar resolved(entityGrammarDeclarations(key), entityGrammarSystemId(key));
    return resolved.pool();
}

}  // namespace epub
