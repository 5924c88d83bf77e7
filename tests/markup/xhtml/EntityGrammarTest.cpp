// Pages parsed with the entity grammar shared by the process come out as they do with the
// declarations parsed afresh for the page.
#include <gtest/gtest.h>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <regex>
#include <string>
#include <vector>

#include "core/epubExceptions.h"
#include "markup/html/MarkupCleaning.h"
#include "markup/xhtml/XhtmlParsing.h"
#include "markup/xml/XhtmlEntities.h"
#include "markup/xml/XhtmlSerializing.h"
#include "support/TestSupport.h"

namespace {

using namespace xercesc;

// How many of the handbook's pages are read: enough for every kind of markup it has.
constexpr std::size_t kHandbookPages = 40;

// The page parsed as it was before the grammar was shared: the declarations loaded into a
// parser of its own. Empty when the page does not parse.
std::string parsedAlone(const std::string& cleaned) {
    XercesDOMParser parser;
    parser.useScanner(XMLUni::fgDGXMLScanner);
    parser.setValidationScheme(XercesDOMParser::Val_Never);
    parser.useCachedGrammarInParse(true);
    parser.setDoNamespaces(true);
    parser.setLoadExternalDTD(false);
    parser.setCreateEntityReferenceNodes(false);
    MemBufInputSource entities(reinterpret_cast<const XMLByte*>(epub::xhtmlEntityDeclarations),
                               epub::xhtmlEntityDeclarationsSize,
                               u"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd", false);
    parser.loadGrammar(entities, Grammar::DTDGrammarType, true);
    MemBufInputSource page(reinterpret_cast<const XMLByte*>(cleaned.data()), cleaned.size(), u"empty", false);
    page.setEncoding(u"UTF8");
    HandlerBase handler;
    parser.setErrorHandler(&handler);
    try {
        parser.parse(page);
    } catch (...) {
        return "";
    }
    DOMDocument* document = parser.getDocument();
    return document ? epub::serializeDocument(*document) : "";
}

// Empty when the page does not parse.
std::string parsedShared(const std::string& cleaned) {
    try {
        return epub::serializeDocument(*epub::parseCleanedXhtml(cleaned));
    } catch (const epub::epubMarkupError&) {
        return "";
    }
}

// A page that uses every entity the declarations name, and some they do not.
std::string everyEntity() {
    const std::string declarations(epub::xhtmlEntityDeclarations, epub::xhtmlEntityDeclarationsSize);
    const std::regex name("<!ENTITY\\s+([A-Za-z0-9]+)\\s");
    std::string body;
    for (std::sregex_iterator i(declarations.begin(), declarations.end(), name), end; i != end; ++i)
        body += "<p title=\"&" + (*i)[1].str() + ";\">&" + (*i)[1].str() + "; x</p>\n";
    EXPECT_GT(body.size(), 2000u);
    return "<html><head><title>&eacute;</title></head><body>" + body + "<p>&bogus; &#169; &amp;</p></body></html>";
}

TEST(EntityGrammarTest, SharedGrammarParsesPagesAsAFreshOne) {
    std::vector<std::string> pages = {
        everyEntity(), "<p>plain</p>", "", "<html><body><p>&nbsp;&mdash;&hellip;</p></body></html>",
        "<table><tr><td>&lt;cell&gt;</td></tr></table>"};
    for (const std::string& name : testsupport::handbookPages(kHandbookPages)) pages.push_back(testsupport::readFile(name));
    for (const std::string& page : pages) {
        const std::string cleaned = epub::cleanMarkup(page);
        const std::string shared = parsedShared(cleaned);
        EXPECT_FALSE(shared.empty()) << page.substr(0, 80);
        EXPECT_EQ(shared, parsedAlone(cleaned)) << page.substr(0, 80);
    }
    // Text that is no cleaned page: without a document type no entity is known, either way.
    for (const std::string& xml : {std::string("<?xml version=\"1.0\"?><html><body>&eacute;</body></html>"),
                                   std::string("<?xml version=\"1.0\"?><html><body>&amp;</body></html>")})
        EXPECT_EQ(parsedShared(xml), parsedAlone(xml)) << xml;
}

}  // namespace
