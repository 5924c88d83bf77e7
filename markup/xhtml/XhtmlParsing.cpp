// Parsing cleaned pages into Xerces DOM documents, with the XHTML entities declared from memory.
#include "markup/xhtml/XhtmlParsing.h"

#include <xercesc/dom/DOMNodeList.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/XMLGrammarPoolImpl.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <memory>

#include "core/epubExceptions.h"
#include "markup/html/MarkupCleaning.h"
#include "markup/xml/XhtmlEntities.h"
#include "markup/xml/XmlLibrary.h"

using namespace xercesc;

namespace epub {

namespace {

// The key of the cached entity grammar; cleanMarkup gives every page this document type.
const char16_t xhtml11SystemId[] = u"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd";
const char16_t kXhtmlNamespace[] = u"http://www.w3.org/1999/xhtml";

void setParserOptions(XercesDOMParser& parser) {
    parser.useScanner(XMLUni::fgDGXMLScanner);
    parser.setValidationScheme(XercesDOMParser::Val_Never);
    parser.useCachedGrammarInParse(true);
    parser.setDoNamespaces(true);
    parser.setLoadExternalDTD(false);
}

// The entity declarations, parsed once per process: parsing them took a good part of every
// page's parse. A locked pool is only read, so parsers on several threads share it.
class EntityGrammar {
public:
    EntityGrammar() : pool_(std::make_unique<XMLGrammarPoolImpl>(XMLPlatformUtils::fgMemoryManager)) {
        XercesDOMParser parser(nullptr, XMLPlatformUtils::fgMemoryManager, pool_.get());
        setParserOptions(parser);
        MemBufInputSource entities(reinterpret_cast<const XMLByte*>(xhtmlEntityDeclarations),
                                   xhtmlEntityDeclarationsSize, xhtml11SystemId, false);
        parser.loadGrammar(entities, Grammar::DTDGrammarType, true);
        pool_->lockPool();
    }
    EntityGrammar(const EntityGrammar&) = delete;
    EntityGrammar& operator=(const EntityGrammar&) = delete;

    XMLGrammarPool* pool() const { return pool_.get(); }

private:
    std::unique_ptr<XMLGrammarPoolImpl> pool_;
};

// Made on first use, after the XML library has started, and so gone before it stops.
XMLGrammarPool* entityGrammarPool() {
    static const EntityGrammar grammar;
    return grammar.pool();
}

// HTML drops the line break right after a pre's start tag; Tidy passes it on, and XML reads it
// as a first, empty line of the listing.
void dropLineBreaksAfterPre(DOMDocument& document) {
    DOMNodeList* listings = document.getElementsByTagNameNS(kXhtmlNamespace, u"pre");
    for (XMLSize_t i = 0; listings && i < listings->getLength(); ++i) {
        DOMNode* first = listings->item(i)->getFirstChild();
        if (!first || first->getNodeType() != DOMNode::TEXT_NODE) continue;
        const XMLCh* text = first->getNodeValue();
        if (!text || text[0] != u'\n') continue;
        if (text[1]) {
            const std::u16string rest(text + 1);
            first->setNodeValue(rest.c_str());
        } else {
            first->getParentNode()->removeChild(first)->release();
        }
    }
}

}  // namespace

DocumentPtr parseXhtml(const std::string& text, RenamedIds* renamed) {
    return parseCleanedPage(cleanMarkup(text), renamed);
}

DocumentPtr parseCleanedPage(const std::string& cleaned, RenamedIds* renamed) {
    DocumentPtr document = parseCleanedXhtml(cleaned);
    try {
        // Links into the page, the table of contents' among them, are made to its ids as they
        // stand now; the ids are made valid before anything links to them.
        dropLineBreaksAfterPre(*document);
        RenamedIds ids = makeIdsUnique(*document);
        if (renamed) *renamed = std::move(ids);
    } catch (...) {
        throw epubMarkupError(u"the ids of the page cannot be made unique: " + xmlErrorMessage());
    }
    return document;
}

DocumentPtr parseCleanedXhtml(const std::string& cleaned) {
    requireXmlLibrary();
    try {
        const auto owned = std::make_unique<XercesDOMParser>(nullptr, XMLPlatformUtils::fgMemoryManager,
                                                             entityGrammarPool());
        XercesDOMParser& parser = *owned;
        setParserOptions(parser);

        MemBufInputSource page(reinterpret_cast<const XMLByte*>(cleaned.data()), cleaned.size(),
                               u"empty", false);
        page.setEncoding(u"UTF8");

        HandlerBase handler;
        parser.setErrorHandler(&handler);
        parser.parse(page);
        DocumentPtr document(parser.adoptDocument());
        if (!document || !document->getDocumentElement()) throw epubMarkupError(u"no root element");
        return document;
    } catch (...) {
        throw epubMarkupError(u"the cleaned page is no XML document: " + xmlErrorMessage());
    }
}

}  // namespace epub
