#pragma once
// One XHTML page of the book: its file in the text folder plus its content as a DOM document.
#include <memory>
#include <optional>
#include <string>

#include "book/epubImageResource.h"
#include "book/epubResource.h"

#include "core/EpubVersion.h"
#include "core/ImageContent.h"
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
    // The page as it goes into the book: a copy of the document made valid XHTML in the form
    // of the book's version (the page was cleaned when it was read in, and is not cleaned
    // again), with a byte-order mark and CR LF line ends; none for a page without a document.
    // Keeps the saved page's features. Raises epubCantWriteFile naming the page, with the reason
    // the markup libraries refused it. Touches nothing but this page, so pages may be saved on
    // several threads at once.
    std::optional<std::string> savedBytes();
    // The language the saved page declares when it declares none of its own.
    void setBookLanguage(const std::u16string& language);
    // The title of the book, which an EPUB 3 page without a title or heading takes (PageVersion.h).
    void setBookTitle(const std::u16string& title);
    // The version of EPUB the page is saved for (PageVersion.h); EPUB 2 until it is set.
    void setBookVersion(EpubVersion version);
    // What the page held as it was last saved: what the package declares of it.
    const PageFeatures& features() const;

    // The page shows one picture, the file at `picturePath`, whose copy in the book is `picture`:
    // a picture page, which a fixed layout makes a page of the picture's size.
    void setPicture(const std::u16string& picturePath, std::shared_ptr<epubImageResource> picture);
    // Whether the book lays its picture pages out fixed; false until it is set. Fixed, a picture
    // page takes its picture's size; one whose picture says no size cannot be fixed: raises
    // epubRuntimeException naming its picture, and the page stays as it was.
    void setFixedLayout(bool fixed);
    // Whether the page is saved as a fixed page of its picture's size (pre-paginated).
    bool prePaginated() const;

private:
    DocumentPtr document_;
    RenamedIds renamedIds_;
    std::u16string bookLanguage_;
    std::u16string bookTitle_;
    EpubVersion bookVersion_ = kDefaultEpubVersion;
    PageFeatures features_;
    std::u16string picturePath_;  // empty for a page that is no picture page
    std::shared_ptr<epubImageResource> picture_;
    std::optional<PictureSize> pictureSize_;  // the picture's, once the layout is fixed
    bool fixedLayout_ = false;
};

}  // namespace epub
