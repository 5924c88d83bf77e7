// One XHTML page of the book: its file in the text folder plus its content as a DOM document.
#include "book/epubHtmlResource.h"

#include "core/TextFileWriter.h"
#include "core/epubExceptions.h"
#include "markup/xhtml/AccessibleMarkup.h"
#include "markup/xhtml/PageVersion.h"
#include "markup/xhtml/XhtmlValidity.h"
#include "markup/xml/XhtmlSerializing.h"
#include "platform/TextFile.h"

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

void epubHtmlResource::setBookVersion(EpubVersion version) { bookVersion_ = version; }

const PageFeatures& epubHtmlResource::features() const { return features_; }

void epubHtmlResource::save() {
    if (const std::optional<std::string> bytes = savedBytes()) writeFileBytes(fullPath(), *bytes);
}

std::optional<std::string> epubHtmlResource::savedBytes() {
    if (!document_) return std::nullopt;
    std::string text;
    try {
        // Written and read back, the document is copied whole, as the book keeps its own.
        const DocumentPtr page = parseCleanedXhtml(serializeDocument(*document_));
        makeValidXhtml(*page);
        makeAccessible(*page, bookLanguage_);
        formPageFor(*page, bookVersion_);
        features_ = pageFeatures(*page);
        text = serializeDocument(*page);
    } catch (const epubMarkupError& e) {
        throw epubCantWriteFile(fullPath() + u": " + e.message());
    } catch (const epubCantCreateEpub&) {
        throw;
    } catch (...) {
        throw epubCantWriteFile(fullPath() + u": " + xmlErrorMessage());
    }
    if (text.compare(0, byteOrderMark.size(), byteOrderMark) != 0) text.insert(0, byteOrderMark);
    return platform::withCrLf(text);
}

}  // namespace epub
