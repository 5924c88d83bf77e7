// A page as the import takes it in and the export writes it out: decoded from its encoding, read
// as XML when it is XHTML, cleaned, parsed, saved. The decoded text must be UTF-8 that XML can
// hold, and what is saved a well-formed XHTML file that an XML parser reads without the clean-up
// and without the DTD's entities, and that keeps to the table of what a page may hold.
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "FuzzSupport.h"
#include "book/epubHtmlResource.h"
#include "core/epubExceptions.h"
#include "markup/html/HtmlStartTags.h"
#include "markup/html/MarkupCleaning.h"
#include "markup/text/PageDecoding.h"
#include "markup/text/XmlTextFilter.h"
#include "markup/xhtml/XhtmlParsing.h"
#include "markup/xhtml/XhtmlValidity.h"
#include "markup/xhtml/XmlPageReading.h"
#include "markup/xml/XhtmlEntities.h"
#include "platform/Strings.h"

using namespace xercesc;

namespace {

// Why the saved page is no well-formed XML, or breaks the table; empty when it is a valid page.
std::string pageFault(const std::string& page) {
    XercesDOMParser parser;
    parser.useScanner(XMLUni::fgDGXMLScanner);
    parser.setValidationScheme(XercesDOMParser::Val_Never);
    parser.useCachedGrammarInParse(true);
    parser.setDoNamespaces(true);
    parser.setLoadExternalDTD(false);
    // The entities are declared so that a reference to one shows in the document as such.
    MemBufInputSource entities(reinterpret_cast<const XMLByte*>(epub::xhtmlEntityDeclarations),
                               epub::xhtmlEntityDeclarationsSize,
                               u"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd", false);
    parser.loadGrammar(entities, Grammar::DTDGrammarType, true);
    HandlerBase handler;
    parser.setErrorHandler(&handler);
    MemBufInputSource source(reinterpret_cast<const XMLByte*>(page.data()), page.size(), u"saved", false);
    try {
        parser.parse(source);
    } catch (const SAXParseException& e) {
        return "line " + std::to_string(e.getLineNumber()) + ": " + epub::utf8FromXml(e.getMessage());
    } catch (const XMLException& e) {
        return epub::utf8FromXml(e.getMessage());
    }
    if (parser.getErrorCount() != 0) return "parse errors";
    const DOMDocument* document = parser.getDocument();
    return document ? epub::xhtmlValidityFault(*document) : "no document";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Read as an HTML file or as an XHTML one, by the parity of the size, so that a seed stays as it is.
    const epub::PageSyntax syntax = size % 2 ? epub::PageSyntax::Xml : epub::PageSyntax::Html;
    const epub::DecodedPage decoded = epub::decodePage(std::string_view(reinterpret_cast<const char*>(data), size), syntax);
    if (decoded.outcome != epub::DecodeOutcome::Decoded) return 0;
    if (!epub::isValidUtf8(decoded.text)) fuzzsupport::fail("decoded text is not UTF-8:\n" + decoded.text);
    std::string filtered = decoded.text;
    epub::dropNonXmlCharacters(filtered);
    if (filtered != decoded.text) fuzzsupport::fail("decoded text holds characters XML cannot:\n" + decoded.text);
    const epub::XmlPage xml = epub::readXmlPage(decoded.text, syntax);
    if (xml.outcome == epub::XmlPageOutcome::ExpandsTooFar) return 0;
    std::string text = xml.text;
    if (xml.outcome != epub::XmlPageOutcome::Rewritten) {
        std::optional<std::string> read = epub::htmlAsBrowsersRead(decoded.text);
        text = read ? std::move(*read) : decoded.text;
    }
    epub::DocumentPtr document;
    try {
        document = epub::parseCleanedPage(epub::cleanMarkup(text));
    } catch (const epub::epubMarkupError&) {
        return 0;  // the import refuses the page, naming it
    }
    const std::string folder = fuzzsupport::scratchFolder();
    const std::string path = folder + "/page.xhtml";
    std::string saved;
    try {
        epub::epubHtmlResource page(platform::fromUtf8(folder), platform::fromUtf8(path));
        page.setDocument(std::move(document));
        saved = page.savedBytes().value_or(std::string());
    } catch (const epub::epubCantWriteFile& e) {
        fuzzsupport::fail(std::string("a parsed page was not saved: ") + e.what());
    }
    if (saved.empty()) fuzzsupport::fail("a parsed page was not saved");
    const std::string error = pageFault(saved);
    if (!error.empty()) fuzzsupport::fail("the saved page is no valid page (" + error + "):\n" + saved);
    fuzzsupport::requireNothingLeftInTemp("the page");
    fuzzsupport::emptyScratchFolder();
    return 0;
}
