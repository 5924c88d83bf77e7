// The importer of pictures (JPEG, PNG, GIF, SVG), each shown on a page of its own.
#include "import/epubImageResourceImport.h"

#include <string>
#include <type_traits>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNodeList.hpp>

#include "book/epubBook.h"
#include "book/epubBookAddition.h"
#include "book/epubHtmlResource.h"
#include "book/epubImageResource.h"
#include "book/epubResource.h"
#include "book/epubResourcesFolder.h"
#include "core/FileKinds.h"
#include "core/epubExceptions.h"
#include "markup/html/MarkupCleaning.h"
#include "markup/xhtml/XhtmlParsing.h"
#include "markup/xml/DocumentElements.h"
#include "platform/Decimal.h"

namespace epubImport {

static_assert(std::is_same<XMLCh, char16_t>::value, "wide strings are handed to Xerces as they are");

namespace {

const char templateText[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>image</title></head>"
    "<body></body></html>";

// The text without the characters that XML 1.0 cannot hold (C0 controls other than tab, LF and
// CR; U+FFFE and U+FFFF): the serializer refuses a document that has one, and the page would
// then be exported as its placeholder.
std::u16string xmlText(const std::u16string& text) {
    std::u16string kept;
    kept.reserve(text.size());
    for (char16_t c : text) {
        if (c < 0x20 ? (c == u'\t' || c == u'\n' || c == u'\r') : (c != 0xFFFE && c != 0xFFFF))
            kept.push_back(c);
    }
    return kept;
}

}  // namespace

const char* const epubImageResourceImport::pageTemplate = templateText;

void epubImageResourceImport::importInto(std::shared_ptr<epub::epubBook> book,
                                        const std::u16string& title) {
    book_ = std::move(book);
    problems_.clear();
    if (!epub::isCoreImage(sourcePath_))
        throw epub::epubCantReadFile(sourcePath_ + u": an image type an EPUB 2 book cannot carry without a fallback");
    epub::epubBookAddition addition(*book_);
    std::shared_ptr<epub::epubHtmlResource> page = book_->addPage();
    // The template is the same for every picture: cleaned once, parsed for each.
    static const std::string cleanedTemplate = epub::cleanMarkup(pageTemplate);
    page->setDocument(epub::parseCleanedPage(cleanedTemplate));
    const auto image = std::dynamic_pointer_cast<epub::epubImageResource>(book_->folder().addResource(
        sourcePath_, epub::epubResourcesFolder::Sharing::OneCopyPerFile, book_->pictureSizing()));
    const std::u16string reference = u"../" + image->relativePath();
    try {
        // The page and its image are both in the book now, so this page is the last one counted.
        fillImagePage(*page, reference, title, book_->folder().pageCount());
    } catch (const epub::epubMarkupError& e) {
        throw epub::epubCantReadFile(sourcePath_ + u": its page cannot be made: " + e.message());
    }
    page->setPicture(sourcePath_, image);
    // A link to the picture from an imported page leads to the page that shows it.
    book_->folder().sources().rememberPage(sourcePath_, page);
    addition.commit();
}

void epubImageResourceImport::fillImagePage(epub::epubHtmlResource& page,
                                           const std::u16string& imageReference,
                                           const std::u16string& title, size_t pageNumber) {
    xercesc::DOMDocument* document = page.document();
    xercesc::DOMElement* body = document ? epub::firstElement(document, u"body") : nullptr;
    xercesc::DOMElement* titleElement = document ? epub::firstElement(document, u"title") : nullptr;
    if (!body || !titleElement) throw epub::epubMarkupError(u"the page has no body or no title");
    try {
        const std::u16string label =
            title.empty() ? platform::wideDecimal(pageNumber) : xmlText(title) + u" " + platform::wideDecimal(pageNumber);
        titleElement->setTextContent(label.c_str());
        xercesc::DOMElement* img = document->createElementNS(epub::kXhtmlNamespace, u"img");
        body->appendChild(img);
        img->setAttribute(u"src", imageReference.c_str());
        // The title says what the picture shows; without one it is shown without a text.
        img->setAttribute(u"alt", xmlText(title).c_str());
    } catch (...) {
        throw epub::epubMarkupError(epub::xmlErrorMessage());
    }
}

}  // namespace epubImport
