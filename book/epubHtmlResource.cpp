// One XHTML page of the book: its file in the text folder plus its content as a DOM document.
#include "book/epubHtmlResource.h"

#include "core/TextFileWriter.h"
#include "core/epubExceptions.h"
#include "markup/html/MarkupCleaning.h"
#include "markup/xhtml/AccessibleMarkup.h"
#include "markup/xhtml/PageVersion.h"
#include "markup/xhtml/PartTypes.h"
#include "markup/xhtml/PictureLayout.h"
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

bool epubHtmlResource::saveFailed() const { return saveFailed_; }

void epubHtmlResource::setBookLanguage(const std::u16string& language) { bookLanguage_ = language; }

void epubHtmlResource::setBookTitle(const std::u16string& title) { bookTitle_ = title; }

void epubHtmlResource::setBookVersion(EpubVersion version) { bookVersion_ = version; }

const PageFeatures& epubHtmlResource::features() const { return features_; }

void epubHtmlResource::setPicture(const std::u16string& picturePath, std::optional<PictureSize> size) {
    picturePath_ = picturePath;
    pictureSize_ = size;
}

void epubHtmlResource::setFixedLayout(bool fixed) {
    if (fixed && !picturePath_.empty() && !pictureSize_)
        throw epubRuntimeException(picturePath_ + u": the picture says no size, which its page of a fixed layout needs");
    fixedLayout_ = fixed;
}

bool epubHtmlResource::prePaginated() const { return fixedLayout_ && pictureSize_.has_value(); }

void epubHtmlResource::save() {
    saveFailed_ = false;
    if (!document_) return;
    std::string text;
    try {
        text = serializeDocument(*document_);
    } catch (...) {
        saveFailed_ = true;
        reportXmlException();
        return;
    }
    // The page's document gives way to the one read back from its text, which becomes the page's
    // document once it is saved: holding both at once took twice the memory of a page's DOM. Should
    // the save fail, the page's document is read back from the text as it was.
    document_.reset();
    try {
        // The page is made valid after the last cleaning, which would undo some of it ("&nbsp;"
        // for a no-break space) and turn the style attributes it makes into classes of its own.
        DocumentPtr page = parseCleanedXhtml(cleanMarkup(text));
        if (page) {
            if (prePaginated()) fillViewport(*page, pictureSize_->width, pictureSize_->height);
            markPartTypes(*page, bookVersion_);
            makeValidXhtml(*page, bookVersion_);
            makeAccessible(*page, bookLanguage_);
            formPageFor(*page, bookVersion_, bookTitle_);
            features_ = pageFeatures(*page);
            std::string saved = serializeDocument(*page);
            if (saved.compare(0, byteOrderMark.size(), byteOrderMark) != 0) saved.insert(0, byteOrderMark);
            document_ = std::move(page);
            writeTextFile(fullPath(), saved);
            return;
        }
        // parseCleanedXhtml has said why.
    } catch (...) {
        reportXmlException();
    }
    saveFailed_ = true;
    if (!document_) document_ = parseCleanedXhtml(text);
}

}  // namespace epub
