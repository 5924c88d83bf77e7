// One XHTML page of the book: its file in the text folder plus its content as a DOM document.
#include "book/epubHtmlResource.h"

#include <exception>

#include "core/TextFileWriter.h"
#include "core/epubExceptions.h"
#include "markup/html/ElementKinds.h"
#include "markup/html/MarkupCleaning.h"
#include "markup/xhtml/AccessibleMarkup.h"
#include "markup/xhtml/PageVersion.h"
#include "markup/xhtml/PartTypes.h"
#include "markup/xhtml/PictureLayout.h"
#include "markup/xhtml/XhtmlValidity.h"
#include "markup/xml/XhtmlSerializing.h"
#include "markup/xml/XmlLibrary.h"

namespace epub {

namespace {

const std::string byteOrderMark = "\xEF\xBB\xBF";

// The cleaning reads a style sheet's text as HTML does, as it stands: what the serializer would
// escape in it goes in CDATA sections.
bool isRawText(const XMLCh* localName) {
    return localName && isElementOfKind(utf8FromXml(localName), ElementKind::RawText);
}

// Raises the error of a page that could not be saved: the page named, with why the markup
// libraries refused it. A library that did not start stays the error it is.
[[noreturn]] void throwSaveFailure(const std::exception_ptr& failure, const std::u16string& page) {
    try {
        std::rethrow_exception(failure);
    } catch (const epubMarkupError& e) {
        throw epubCantWriteFile(page + u": " + e.message());
    } catch (const epubCantCreateEpub&) {
        throw;
    } catch (...) {
        throw epubCantWriteFile(page + u": " + xmlErrorMessage());
    }
}

}  // namespace

epubHtmlResource::epubHtmlResource(const std::u16string& base, const std::u16string& path)
    : epubResource(base, path) {}

epubHtmlResource::~epubHtmlResource() = default;

xercesc::DOMDocument* epubHtmlResource::document() const { return document_.get(); }

void epubHtmlResource::setDocument(DocumentPtr document) { document_ = std::move(document); }

const RenamedIds& epubHtmlResource::renamedIds() const { return renamedIds_; }

void epubHtmlResource::setRenamedIds(RenamedIds renamed) { renamedIds_ = std::move(renamed); }

ResourceKind epubHtmlResource::kind() const { return ResourceKind::Page; }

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
    if (!document_) return;
    std::string text;
    try {
        text = serializeDocument(*document_, isRawText);
    } catch (...) {
        throwSaveFailure(std::current_exception(), fullPath());
    }
    // The page's document gives way to the one read back from its text, which becomes the page's
    // document once it is saved: holding both at once took twice the memory of a page's DOM. Should
    // the save fail, the page's document is read back from the text as it was.
    document_.reset();
    std::string saved;
    try {
        // The page is made valid after the last cleaning, which would undo some of it ("&nbsp;"
        // for a no-break space) and turn the style attributes it makes into classes of its own.
        DocumentPtr page = parseCleanedXhtml(cleanMarkup(text));
        if (prePaginated()) fillViewport(*page, pictureSize_->width, pictureSize_->height);
        markPartTypes(*page, bookVersion_);
        makeValidXhtml(*page, bookVersion_);
        makeAccessible(*page, bookLanguage_, bookTitle_);
        formPageFor(*page, bookVersion_);
        features_ = pageFeatures(*page);
        saved = serializeDocument(*page, isRawText);
        document_ = std::move(page);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        try {
            document_ = parseCleanedXhtml(text);
        } catch (...) {
            // The page had been read from this text before: the save's own failure is the news.
        }
        throwSaveFailure(failure, fullPath());
    }
    if (saved.compare(0, byteOrderMark.size(), byteOrderMark) != 0) saved.insert(0, byteOrderMark);
    writeTextFile(fullPath(), saved);
}

}  // namespace epub
