#pragma once
// One XHTML page of the book: its file in the text folder plus its content as a DOM document.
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
    // Serializes, cleans and writes the page file. Raises epubCantWriteFile naming the page
    // (with the reason when the markup libraries refused it); the file then holds what it held
    // before. The page's document is then the one read back from what was saved: pointers into
    // the document it had do not outlive the save.
    void save() override;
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
