#pragma once
// One XHTML page of the book: its file in the text folder plus its content as a DOM document.
#include <optional>
#include <string>

#include "book/epubResource.h"
#include "core/EpubVersion.h"
#include "markup/xhtml/PageFeatures.h"
#include "markup/xhtml/XhtmlParsing.h"

namespace epub {

class epubHtmlResource : public epubResource {
public:
    epubHtmlResource(const std::u16string& base, const std::u16string& path);
    ~epubHtmlResource() override;

    xercesc::DOMDocument* document() const;
    // Releases the current document, then owns the new one (which may be null).
    void setDocument(DocumentPtr document);
    // The ids the page's source had that its document holds under other names (makeIdsUnique),
    // so that links from other pages can follow them.
    const RenamedIds& renamedIds() const;
    void setRenamedIds(RenamedIds renamed);

    ResourceKind kind() const override;
    // Writes savedBytes() to the page file; a page without a document keeps its file as it is.
    // Raises what savedBytes raises, and epubCantWriteFile naming the page when the file cannot
    // be written; the file then holds what it held before.
    void save() override;
    // What the page file holds once saved: a copy of the document made valid XHTML in the form
    // of the book's version (the page was cleaned when it was read in, and is not cleaned
    // again), with a byte-order mark and CR LF line ends; none for a page without a document.
    // Keeps the saved page's features. Raises epubCantWriteFile naming the page, with the reason
    // the markup libraries refused it. Touches nothing but this page, so pages may be saved on
    // several threads at once.
    std::optional<std::string> savedBytes();
    // The language the saved page declares when it declares none of its own.
    void setBookLanguage(const std::u16string& language);
    // The version of EPUB the page is saved for (PageVersion.h); EPUB 2 until it is set.
    void setBookVersion(EpubVersion version);
    // What the page held as it was last saved: what the package declares of it.
    const PageFeatures& features() const;

private:
    DocumentPtr document_;
    RenamedIds renamedIds_;
    std::u16string bookLanguage_;
    EpubVersion bookVersion_ = kDefaultEpubVersion;
    PageFeatures features_;
};

}  // namespace epub
