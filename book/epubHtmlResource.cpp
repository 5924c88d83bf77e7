// One XHTML page of the book: its file in the text folder plus its content as a DOM document.
#include "book/epubHtmlResource.h"

#include "core/TextFileWriter.h"
#include "markup/XhtmlSerializing.h"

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

bool epubHtmlResource::saveFailed() const { return saveFailed_; }

void epubHtmlResource::save() {
    saveFailed_ = false;
    if (!document_) return;
    try {
        const std::string text = serializeDocument(*document_);
        std::string cleaned = cleanMarkup(text);
        // Tidy drops the byte-order mark it was given; page files carry one.
        if (cleaned.compare(0, byteOrderMark.size(), byteOrderMark) != 0) cleaned.insert(0, byteOrderMark);
        writeTextFile(fullPath(), cleaned);
    } catch (...) {
        saveFailed_ = true;
        reportXmlException();
    }
}

}  // namespace epub
