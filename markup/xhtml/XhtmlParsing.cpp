// Parsing cleaned pages into Xerces DOM documents, with the XHTML entities declared from memory.
#include "markup/xhtml/XhtmlParsing.h"

#include <xercesc/dom/DOMDocumentType.hpp>
#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMImplementationRegistry.hpp>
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
#include "markup/xml/DocumentElements.h"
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
    // The entities' characters go in the text itself: a copy of the document (copyDocument) has no
    // declarations to give references their text.
    parser.setCreateEntityReferenceNodes(false);
}

// HTML drops the line break right after a pre's start tag; Tidy passes it on, and XML reads it
// as a first, empty line of the listing.
void dropLineBreaksAfterPre(DOMDocument& document) {
    for (DOMElement* listing : elementsNamed(&document, kXhtmlNamespace, u"pre")) {
        DOMNode* first = listing->getFirstChild();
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

DocumentPtr copyDocument(const DOMDocument& document) {
    requireXmlLibrary();
    try {
        DOMImplementation* implementation = DOMImplementationRegistry::getDOMImplementation(u"Core");
        DocumentPtr copy(implementation->createDocument());
        // Xerces' own cloneNode copies the document type with the declarations it was parsed
        // with, whose attribute defaults the copied elements then take a second time.
        for (const DOMNode* child = document.getFirstChild(); child; child = child->getNextSibling()) {
            if (child->getNodeType() == DOMNode::DOCUMENT_TYPE_NODE) {
                const auto* type = static_cast<const DOMDocumentType*>(child);
                copy->appendChild(copy->createDocumentType(type->getName(), type->getPublicId(), type->getSystemId()));
            } else {
                copy->appendChild(copy->importNode(child, true));
            }
        }
        const DOMElement* root = copy->getDocumentElement();
        if (!root) throw epubMarkupError(u"no root element");
        // Without its namespaces the page would be saved as no XHTML at all.
        if (!root->getNamespaceURI()) throw epubMarkupError(u"the page was read without namespaces");
        copy->normalize();
        return copy;
    } catch (const epubMarkupError&) {
        throw;
    } catch (...) {
        throw epubMarkupError(u"the page cannot be copied: " + xmlErrorMessage());
    }
}

}  // namespace epub
