#pragma once
// Books for the package-writer tests: pages get documents parsed as plain XML (no cleaning), so
// a test controls every element name exactly.
#include <memory>
#include <string>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>

#include "book/epubBook.h"
#include "book/epubHtmlResource.h"
#include "markup/xhtml/XhtmlParsing.h"
#include "package/epubNCXmaker.h"
#include "package/epubOPFmaker.h"
#include "platform/Strings.h"
#include "support/FixturePaths.h"
#include "support/TestSupport.h"

namespace packagetest {

using testsupport::fixture;

inline epub::DocumentPtr xmlDocument(const std::string& xml) {
    epub::requireXmlLibrary();
    xercesc::XercesDOMParser parser;
    // As the import parses pages.
    parser.setDoNamespaces(true);
    xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(xml.data()), xml.size(), "page");
    parser.parse(source);
    return epub::DocumentPtr(parser.adoptDocument());
}

// A page whose document is `body` inside a minimal XHTML frame with the given title element
// (none when `title` is null).
inline std::shared_ptr<epub::epubHtmlResource> addPage(epub::epubBook& book, const std::string& body,
                                                       const char* title = nullptr) {
    auto page = book.addPage();
    std::string head = title ? "<head><title>" + std::string(title) + "</title></head>" : "<head/>";
    page->setDocument(xmlDocument("<html xmlns=\"http://www.w3.org/1999/xhtml\">" + head + "<body>" +
                                  body + "</body></html>"));
    return page;
}

// CR LF -> LF, so that expectations read like the documents.
inline std::string lf(const std::string& bytes) {
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i)
        if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) out += bytes[i];
    return out;
}

inline std::string crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

inline size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1)) ++n;
    return n;
}

class PackageTest : public testsupport::PrivateTempTest {
protected:
    void SetUp() override {
        PrivateTempTest::SetUp();
        book = std::make_shared<epub::epubBook>();
    }
    void TearDown() override {
        book.reset();
        PrivateTempTest::TearDown();
    }

    void meta(const std::u16string& key, const std::u16string& value) { book->addMetadata(key, value); }

    // A file of the test's own, to be added to the book's folder.
    std::u16string sourceFile(const std::string& name, const std::string& bytes) {
        testsupport::writeFile(workDir() + "/" + name, bytes);
        return platform::fromUtf8(workDir() + "/" + name);
    }
    std::u16string sourceFile(const std::string& name) { return sourceFile(name, testsupport::namedContent(name)); }

    // The written documents, with LF line ends.
    std::string opf() {
        const std::string path = workDir() + "/content.opf";
        epub::epubOPFmaker(book, platform::fromUtf8(path)).make();
        return lf(testsupport::readFile(path));
    }
    std::string ncx() {
        const std::string path = workDir() + "/toc.ncx";
        epub::epubNCXmaker(book, platform::fromUtf8(path)).make();
        return lf(testsupport::readFile(path));
    }

    std::string id() const { return platform::toUtf8(book->identifier()); }

    std::shared_ptr<epub::epubBook> book;
};

}  // namespace packagetest
