// One XHTML page of the book: its file in the text folder plus its content as a DOM document.
#include "book/epubHtmlResource.h"

#include "core/TextFileWriter.h"
#include "core/epubExceptions.h"
#include "markup/html/MarkupCleaning.h"
#include "markup/xhtml/AccessibleMarkup.h"
#include "markup/xhtml/XhtmlValidity.h"
#include "markup/xml/XhtmlSerializing.h"

namespace epub {

namespace {

const std::string byteOrderMark = "\xEF\xBB\xBF";

}  // namespace

epubHtmlResource::epubHtmlResource(const std::u16string& base, const std::u16string& path)
    : epubResource(base, path) {}

epubHtmlResource::~epubHtmlResource() = default;

xercesc::DOMDocument* epubHtmlResource::document() const { return document_.get(); }

void epubHtmlResource::setDocument(DocumentPtr document) { document_ = std::move(document); }

ResourceKind epubHtmlResource::kind() const { return ResourceKind::Page; }

void epubHtmlResource::setBookLanguage(const std::u16string& language) { bookLanguage_ = language; }

void epubHtmlResource::save() {
    if (!document_) return;
    std::string text;
    try {
        // The page is made valid after the last cleaning, which would undo some of it ("&nbsp;"
        // for a no-break space) and turn the style attributes it makes into classes of its own.
        const DocumentPtr page = parseCleanedXhtml(cleanMarkup(serializeDocument(*document_)));
        makeValidXhtml(*page);
        makeAccessible(*page, bookLanguage_);
        text = serializeDocument(*page);
    } catch (const epubMarkupError& e) {
        throw epubCantWriteFile(fullPath() + u": " + e.message());
    } catch (const epubCantCreateEpub&) {
        throw;
    } catch (...) {
        throw epubCantWriteFile(fullPath() + u": " + xmlErrorMessage());
    }
    if (text.compare(0, byteOrderMark.size(), byteOrderMark) != 0) text.insert(0, byteOrderMark);
    writeTextFile(fullPath(), text);
}

}  // namespace epub
