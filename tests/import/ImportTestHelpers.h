/*
 * Turns imports and their results into plain UTF-8 strings that tests can compare. importFile
 * changes the book; the other helpers read from it, from a page down to its elements, attributes
 * and text. The element pointers belong to the page's document, so the page must outlive them.
 */
#pragma once
// Small helpers shared by the importer tests: importing through the factory and reading back
// what a page's document holds.
#include <memory>
#include <string>
#include <vector>
#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNodeList.hpp>

#include "book/epubBook.h"
#include "book/epubHtmlResource.h"
#include "import/epubResourceImportFactory.h"
#include "markup/xhtml/XhtmlParsing.h"
#include "platform/Strings.h"
#include "support/FixturePaths.h"

namespace importtest {

using testsupport::fixture;

// Imports the file; what the page left out, one line each.
inline std::vector<std::string> importFile(const std::shared_ptr<epub::epubBook>& book, const std::string& path,
                                           const std::string& title = "") {
    // The importer goes away with this factory on return, so its problems are copied out first.
    // Exceptions from the import pass through to the test.
    epubImport::epubResourceImportFactory factory;
    epubImport::epubResourceImporter* importer = factory.createImporter(platform::fromUtf8(path));
    importer->importInto(book, platform::fromUtf8(title));
    std::vector<std::string> problems;
    for (const auto& problem : importer->problems()) problems.push_back(platform::toUtf8(problem));
    return problems;
}

// The page stored under `fileName` in the text folder, or null.
inline std::shared_ptr<epub::epubHtmlResource> page(epub::epubBook& book,
                                                    const std::string& fileName) {
    const auto pages = book.folder().pages(true);
    for (const auto& p : *pages)
        if (platform::toUtf8(p->fileName()) == fileName) return p;
    return nullptr;
}

inline std::vector<xercesc::DOMElement*> elements(xercesc::DOMDocument& document,
                                                  const char16_t* tag) {
    // The DOM list is live and shifts when nodes are removed; the copy stays fixed, in document
    // order.
    std::vector<xercesc::DOMElement*> out;
    xercesc::DOMNodeList* list = document.getElementsByTagName(tag);
    const XMLSize_t count = list ? list->getLength() : 0;
    for (XMLSize_t i = 0; i < count; ++i)
        out.push_back(static_cast<xercesc::DOMElement*>(list->item(i)));
    return out;
}

// Joins the text of all descendants, not only of direct children.
inline std::string text(xercesc::DOMNode* node) { return epub::utf8FromXml(node->getTextContent()); }

// Returns "" for a missing attribute too; use hasAttribute to tell the two apart.
inline std::string attribute(xercesc::DOMElement* element, const char16_t* name) {
    return epub::utf8FromXml(element->getAttribute(name));
}

inline std::string titleOf(xercesc::DOMDocument& document) {
    auto titles = elements(document, u"title");
    // The marker separates a page with no title element from one whose title is empty, which gives
    // "". Only the first title is read.
    return titles.empty() ? std::string("<no title>") : text(titles.front());
}

// The relative paths of the book's resources, sorted ("Images/secimage.jpg", "Text/Part.xhtml").
inline std::vector<std::string> contents(const epub::epubBook& book) {
    std::vector<std::string> out;
    const auto paths = book.folder().relativePaths();
    for (const auto& p : *paths) out.push_back(platform::toUtf8(p));
    return out;
}

inline std::string contentFile(const epub::epubBook& book, const std::string& relative) {
    // Builds the path on disk from a name as contents returns it, such as "Text/Part.xhtml",
    // without checking that the file exists.
    return platform::toUtf8(book.folder().contentPath()) + "/" + relative;
}

}  // namespace importtest
