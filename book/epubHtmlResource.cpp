// One XHTML page of the book: its file in the text folder plus its content as a DOM document.
#include "book/epubHtmlResource.h"

#include <exception>

#include "core/epubExceptions.h"
#include "markup/html/ElementKinds.h"
#include "markup/xhtml/AccessibleMarkup.h"
#include "markup/xhtml/PageVersion.h"
#include "markup/xhtml/PartTypes.h"
#include "markup/xhtml/PictureLayout.h"
#include "markup/xhtml/XhtmlValidity.h"
#include "markup/xml/XhtmlSerializing.h"
#include "markup/xml/XmlLibrary.h"
#include "platform/TextFile.h"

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

void epubHtmlResource::setPicture(const std::u16string& picturePath, std::shared_ptr<epubImageResource> picture) {
    picturePath_ = picturePath;
    picture_ = std::move(picture);
    pictureSize_.reset();
}

void epubHtmlResource::setFixedLayout(bool fixed) {
    std::optional<PictureSize> size;
    if (fixed && !picturePath_.empty()) {
        if (picture_) size = picture_->size();
        if (!size) throw epubRuntimeException(picturePath_ + u": the picture says no size, which its page of a fixed layout needs");
    }
    pictureSize_ = size;
    fixedLayout_ = fixed;
}

bool epubHtmlResource::prePaginated() const { return fixedLayout_ && pictureSize_.has_value(); }

std::optional<std::string> epubHtmlResource::savedBytes() {
    if (!document_) return std::nullopt;
    std::string text;
    try {
        // The book keeps its own document: the page is saved from a copy.
        const DocumentPtr page = copyDocument(*document_);
        if (prePaginated()) fillViewport(*page, pictureSize_->width, pictureSize_->height);
        markPartTypes(*page, bookVersion_);
        makeValidXhtml(*page, bookVersion_);
        makeAccessible(*page, bookLanguage_, bookTitle_);
        formPageFor(*page, bookVersion_);
        features_ = pageFeatures(*page);
        text = serializeDocument(*page, isRawText);
    } catch (...) {
        throwSaveFailure(std::current_exception(), fullPath());
    }
    if (text.compare(0, byteOrderMark.size(), byteOrderMark) != 0) text.insert(0, byteOrderMark);
    return platform::withCrLf(text);
}

}  // namespace epub
