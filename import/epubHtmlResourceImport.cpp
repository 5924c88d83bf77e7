// The importer of HTML pages.
#include "import/epubHtmlResourceImport.h"

#include <boost/filesystem/operations.hpp>
#include <fstream>
#include <utility>

#include "book/epubBook.h"
#include "book/epubBookAddition.h"
#include "book/epubHtmlResource.h"
#include "core/LowerExtension.h"
#include "core/epubExceptions.h"
#include "import/PageHead.h"
#include "import/PageImages.h"
#include "import/PageReach.h"
#include "import/epubStyleSheetImport.h"
#include "markup/html/MarkupCleaning.h"
#include "markup/text/PageDecoding.h"
#include "markup/xhtml/XhtmlParsing.h"
#include "markup/xhtml/XmlPageReading.h"
#include "platform/PercentDecoding.h"
#include "platform/Strings.h"

namespace epubImport {

namespace {

// Why a page's bytes are no page, for the error that names it.
std::u16string undecodable(const std::u16string& path, const epub::DecodedPage& decoded) {
    if (decoded.outcome == epub::DecodeOutcome::UnknownEncoding)
        return path + u": unknown encoding \"" + platform::fromUtf8(decoded.encoding.name) + u"\"";
    if (decoded.outcome == epub::DecodeOutcome::RefusedEncoding)
        return path + u": the encoding \"" + platform::fromUtf8(decoded.encoding.name) +
               u"\" is refused, as browsers refuse it: its shifted bytes can hide markup";
    return path + u": not a text file (it holds NUL bytes)";
}

// Browsers read an .xhtml file as XML, an .html file as HTML whatever its markup.
epub::PageSyntax readAs(const std::u16string& path) {
    const std::string extension = epub::lowerExtension(path);
    return extension == "xhtml" || extension == "xht" || extension == "xml" ? epub::PageSyntax::Xml
                                                                             : epub::PageSyntax::Html;
}

}  // namespace

void epubHtmlResourceImport::importInto(std::shared_ptr<epub::epubBook> book, const std::u16string& title) {
    book_ = std::move(book);
    problems_.clear();
    const std::string content = readFileBytes(sourcePath_);
    const epub::DecodedPage decoded = epub::decodePage(content);
    if (decoded.outcome != epub::DecodeOutcome::Decoded) throw epub::epubCantReadFile(undecodable(sourcePath_, decoded));
    std::string markup = epub::rewrittenXmlPage(decoded.text, readAs(sourcePath_));
    if (markup.empty()) markup = decoded.text;

    epub::epubBookAddition addition(*book_);
    std::shared_ptr<epub::epubHtmlResource> page = book_->addPage();
    epub::RenamedIds renamedIds;
    epub::DocumentPtr document = epub::parseXhtml(epub::cleanMarkup(markup), &renamedIds);
    if (!document) throw epub::epubCantReadFile(sourcePath_ + u": the markup cannot be cleaned into XHTML");
    PageHead::declareUtf8(*document);
    PageHead::giveTitle(*document, title);
    const PageReach reach(sourcePath_, book_->resourceRoots());
    problems_ = PageImages(*book_, sourcePath_, reach).bringIn(*document);
    for (std::u16string& problem : epubStyleSheetImport(*book_, sourcePath_, reach).importPageStyles(*document))
        problems_.push_back(std::move(problem));
    page->setDocument(std::move(document));
    page->setRenamedIds(std::move(renamedIds));
    // Links to this file from other pages lead here once the book is closed.
    book_->folder().sources().rememberPage(sourcePath_, page);
    addition.commit();
}

std::string epubHtmlResourceImport::readFileBytes(const std::u16string& path) {
    const std::string name = platform::toUtf8(path);
    // A folder would open on Linux and report a bogus length.
    boost::system::error_code error;
    const boost::filesystem::file_status status = boost::filesystem::status(name, error);
    if (!boost::filesystem::is_regular_file(status)) {
        const char16_t* why = status.type() == boost::filesystem::file_not_found ? u": no such file"
                              : boost::filesystem::is_directory(status)       ? u": a folder, not a file"
                                                                               : u": not a regular file";
        throw epub::epubCantReadFile(path + why);
    }
    std::ifstream in(name, std::ios::binary);
    if (!in) throw epub::epubCantReadFile(path + u": cannot be read");
    in.seekg(0, std::ios::end);
    const std::streamoff length = in.tellg();
    in.seekg(0, std::ios::beg);
    if (length < 0 || !in) throw epub::epubCantReadFile(path + u": cannot be read");
    std::string bytes(static_cast<size_t>(length), '\0');
    in.read(&bytes[0], length);
    // A file that shrank while being read is not read as a whole.
    if (in.gcount() != length) throw epub::epubCantReadFile(path + u": changed while it was read");
    return bytes;
}

std::u16string epubHtmlResourceImport::unescapePath(const std::u16string& path) {
    return platform::fromUtf8(platform::percentDecoded(platform::toUtf8(path)));
}

}  // namespace epubImport
