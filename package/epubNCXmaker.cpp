// The NCX 2005-1 navigation document, built from the heading scan.
#include "package/epubNCXmaker.h"

#include <algorithm>

#include "book/epubHtmlResource.h"
#include "package/epubOPFmaker.h"
#include "platform/Decimal.h"
#include "platform/RelativeUrl.h"
#include "platform/Strings.h"

namespace epub {

namespace {

// Writes a book's NCX from one record per heading, or per page without headings. The constructor
// scans the pages, which also sets missing heading ids, and nests the records for EPUB 3. make()
// then writes the head, title and navMap from that list, and contents() lends out the same list by
// reference. Elements are closed by hand in the order they were opened; each write helper closes
// what it opens, except writePoint, which leaves its navPoint open for the caller.
const std::u16string ncxNamespace = u"http://www.daisy.org/z3986/2005/ncx/";

// Each value is followed by a semicolon, the last one too: titles A and B give "A;B;", and a
// single A gives "A;".
std::u16string titleText(const epubBook& book) {
    const auto* titles = book.metadataValues(u"Title");
    if (!titles) return epubOPFmaker::untitled;
    std::u16string text;
    for (const auto& value : *titles) {
        text += value;
        text += u';';
    }
    return text;
}

}  // namespace

// The parameter is moved into the base, which is initialised first, so the scan and the body must
// use this->book; plain book would be the emptied parameter.
epubNCXmaker::epubNCXmaker(std::shared_ptr<epubBook> book, const std::u16string& path)
    : xmlpart<epubBook>(path, std::move(book)),
      headings_(HtmlHeadings::scanHeadings(contentPages(*this->book))) {
    if (this->book->version() == EpubVersion::Epub3)
        headings_ = std::make_shared<std::vector<HtmlHeadings::htmlHead>>(HtmlHeadings::nestHeadings(*headings_));
}

std::shared_ptr<HtmlHeadings::PageList> epubNCXmaker::contentPages(const epubBook& book) {
    auto pages = book.folder().pages(true);
    if (const epubCover* cover = book.cover())
        if (cover->page()) pages->erase(std::remove(pages->begin(), pages->end(), cover->page()), pages->end());
    return pages;
}

const std::vector<HtmlHeadings::htmlHead>& epubNCXmaker::contents() const { return *headings_; }

void epubNCXmaker::make() {
    const bool epub3 = book->version() == EpubVersion::Epub3;
    if (epub3) {
        // An EPUB 3 package document names no document type by its public identifier.
        addMarkup(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?");
    } else {
        addMarkup(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                  u"<!DOCTYPE ncx PUBLIC \"-//NISO//DTD ncx 2005-1//EN\"\n"
                  u"   \"http://www.daisy.org/z3986/2005/ncx-2005-1.dtd\"");
    }
    startElement(u"", u"ncx");
    addAttribute(u"xmlns", ncxNamespace);
    addAttribute(u"version", u"2005-1");

    startElement(u"", u"head");
    writeMeta(u"dtb:uid", epubOPFmaker::uniqueIdentifier(*book));
    // The EPUB 2 table is flat, and has always said so whatever it held.
    writeMeta(u"dtb:depth", epub3 ? platform::wideDecimal(std::max(1u, HtmlHeadings::headingDepth(*headings_))) : u"1");
    writeMeta(u"dtb:totalPageCount", u"0");
    writeMeta(u"dtb:maxPageNumber", u"0");
    endElement();

    startElement(u"", u"docTitle");
    writeText(titleText(*book));
    endElement();

    startElement(u"", u"navMap");
    // The list is empty when, for example, the cover is the book's only page.
    if (headings_->empty()) {
        writeFallbackPoint();
    } else {
        unsigned long playOrder = 1;
        for (const auto& heading : *headings_) writeNavPoint(heading, playOrder);
    }
    finish();
}

void epubNCXmaker::writeMeta(const std::u16string& name, const std::u16string& content) {
    startEmptyElement(u"meta");
    addAttribute(u"name", name);
    addAttribute(u"content", content);
    endElement();
}

void epubNCXmaker::writeText(const std::u16string& text) {
    startElement(u"", u"text");
    addText(text);
    endElement();
}

void epubNCXmaker::writePoint(const std::u16string& number, const std::u16string& label,
                              const std::u16string& src) {
    startElement(u"", u"navPoint");
    addAttribute(u"id", u"navPoint-" + number);
    addAttribute(u"playOrder", number);
    startElement(u"", u"navLabel");
    writeText(label);
    endElement();
    startEmptyElement(u"content");
    addAttribute(u"src", src);
    endElement();
}

// The number is taken before the children are written, and the counter is shared by reference, so
// numbering follows reading order across levels: h1, h2, h2, h1 get 1, 2, 3, 4. The ids built from
// it stay unique too.
void epubNCXmaker::writeNavPoint(const HtmlHeadings::htmlHead& heading, unsigned long& playOrder) {
    writePoint(platform::wideDecimal(playOrder++), heading.text, HtmlHeadings::linkOf(heading));
    for (const auto& child : heading.children) writeNavPoint(child, playOrder);
    endElement();
}

void epubNCXmaker::writeFallbackPoint() {
    // Takes the full page list, so the cover page can be the target here, unlike in contentPages.
    auto pages = book->folder().pages(true);
    writePoint(u"1", u"Page", platform::relativeUrl(pages->empty() ? u"empty" : pages->front()->relativePath()));
    endElement();
}

}  // namespace epub
