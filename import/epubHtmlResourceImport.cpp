// The importer of HTML pages.
#include "import/epubHtmlResourceImport.h"

#include <boost/filesystem/operations.hpp>
#include <fstream>
#include <iostream>
#include <map>
#include <type_traits>
#include <utility>
#include <vector>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNodeList.hpp>

#include "book/epubBook.h"
#include "book/epubResource.h"
#include "core/epubExceptions.h"
#include "markup/XhtmlParsing.h"
#include "book/epubHtmlResource.h"
#include "platform/RelativeUrl.h"
#include "platform/Strings.h"
#include "platform/UrlUnescape.h"
#include "import/epubStyleSheetImport.h"

namespace epubImport {

static_assert(std::is_same<XMLCh, char16_t>::value, "wide strings are handed to Xerces as they are");

namespace {

// One img element and the attribute its reference was read from.
struct ImageUse {
    xercesc::DOMElement* element;
    const char16_t* attribute;
};

// Reference text -> its elements in document order; std::map orders by UTF-16 code units,
// which fixes the numbering of the copies.
using ReferenceTable = std::map<std::u16string, std::vector<ImageUse>>;

ReferenceTable collectReferences(xercesc::DOMDocument& document) {
    ReferenceTable references;
    xercesc::DOMNodeList* images = document.getElementsByTagName(u"img");
    const XMLSize_t count = images ? images->getLength() : 0;
    for (XMLSize_t i = 0; i < count; ++i) {
        auto* element = static_cast<xercesc::DOMElement*>(images->item(i));
        const char16_t* attribute = element->hasAttribute(u"src") ? u"src" : u"xlink:href";
        references[epub::fromXml(element->getAttribute(attribute))].push_back({element, attribute});
    }
    return references;
}

// The folder holding the page, so that a reference joins to a path next to it.
std::u16string folderOf(const std::u16string& path) {
    const size_t slash = path.rfind(u'/');
    if (slash == std::u16string::npos) return u".";
    return path.substr(0, slash);
}

// A style sheet or a file it uses that cannot be read is left out of the book; the page stays.
void reportUnreadable(const std::u16string& path) {
    std::cout << "Can't read file: " << platform::toUtf8(path) << "\n";
}

}  // namespace

void epubHtmlResourceImport::importInto(std::shared_ptr<epub::epubBook> book,
                                        const std::u16string& /*title: the page keeps its own*/) {
    book_ = std::move(book);
    const std::string content = readFileBytes(sourcePath_);
    std::shared_ptr<epub::epubHtmlResource> page = book_->addPage();
    epub::DocumentPtr document = epub::parseXhtml(epub::cleanMarkup(content));
    if (!document) throw epub::epubCantCreateEpub("Tidy html import is impossible");

    const ReferenceTable references = collectReferences(*document);
    const std::u16string folder = folderOf(sourcePath_);
    std::vector<std::pair<std::u16string, const std::vector<ImageUse>*>> rewrites;
    rewrites.reserve(references.size());
    for (const auto& entry : references) {
        // Only the reference is a URL; the page's own folder is a file-system path as it stands.
        const std::u16string source = folder + u"/" + unescapePath(entry.first);
        std::shared_ptr<epub::epubResource> image = book_->folder().addResource(source);
        // A page file referenced this way keeps its own name, which may hold "%", "#" or spaces;
        // as a URL it names the file the manifest lists.
        rewrites.emplace_back(u"../" + platform::relativeUrl(image->relativePath()), &entry.second);
    }
    for (const auto& rewrite : rewrites)
        for (const ImageUse& use : *rewrite.second)
            use.element->setAttribute(use.attribute, rewrite.first.c_str());

    epubStyleSheetImport(book_->folder(), reportUnreadable).importPageStyles(*document, sourcePath_);
    page->setDocument(std::move(document));
    // Links to this file from other pages lead here once the book is closed.
    book_->folder().sources().rememberPage(sourcePath_, page);
}

std::string epubHtmlResourceImport::readFileBytes(const std::u16string& path) {
    const std::string name = platform::toUtf8(path);
    // A folder would open on Linux and report a bogus length.
    boost::system::error_code error;
    if (!boost::filesystem::is_regular_file(name, error)) throw epub::epubCantReadFile(path);
    std::ifstream in(name, std::ios::binary);
    if (!in) throw epub::epubCantReadFile(path);
    in.seekg(0, std::ios::end);
    const std::streamoff length = in.tellg();
    in.seekg(0, std::ios::beg);
    if (length < 0 || !in) throw epub::epubCantReadFile(path);
    std::string bytes(static_cast<size_t>(length), '\0');
    in.read(&bytes[0], length);
    // A file that shrank while being read is not read as a whole.
    if (in.gcount() != length) throw epub::epubCantReadFile(path);
    return bytes;
}

std::u16string epubHtmlResourceImport::unescapePath(const std::u16string& path) {
    return platform::fromUtf8(platform::urlUnescape(platform::toUtf8(path)));
}

}  // namespace epubImport
