// Parsing cleaned pages into Xerces DOM documents, with the XHTML entities declared from memory.
#include "markup/xhtml/XhtmlParsing.h"

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <memory>

#include "core/epubExceptions.h"
#include "markup/html/MarkupCleaning.h"
#include "markup/xhtml/EntityGrammar.h"
#include "markup/xhtml/XhtmlIds.h"
#include "markup/xml/XmlLibrary.h"

using namespace xercesc;

namespace epub {

namespace {

void setParserOptions(XercesDOMParser& parser) {
    parser.useScanner(XMLUni::fgDGXMLScanner);
    parser.setValidationScheme(XercesDOMParser::Val_Never);
    parser.useCachedGrammarInParse(true);
    parser.setDoNamespaces(true);
    parser.setLoadExternalDTD(false);
}

}  // namespace

DocumentPtr parseXhtml(const std::string& text) { return parseCleanedPage(cleanMarkup(text)); }

DocumentPtr parseCleanedPage(const std::string& cleaned) {
    DocumentPtr document = parseCleanedXhtml(cleaned);
    try {
        // Links into the page, the table of contents' among them, are made to its ids as they
        // stand now; the ids are made valid before anything links to them.
        makeIdsUnique(*document);
    } catch (...) {
        throw epubMarkupError(u"the ids of the page cannot be made unique: " + xmlErrorMessage());
    }
    return document;
}

DocumentPtr parseCleanedXhtml(const std::string& cleaned) {
    requireXmlLibrary();
    try {
        const auto owned = std::make_unique<XercesDOMParser>(nullptr, XMLPlatformUtils::fgMemoryManager,
                                                             entityGrammarPool(EntityGrammarKey::CleanedPage));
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
