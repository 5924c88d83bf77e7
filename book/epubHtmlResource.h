#pragma once
// One XHTML page of the book: its file in the text folder plus its content as a DOM document.
#include <optional>
#include <string>

#include "book/epubResource.h"
#include "markup/xhtml/XhtmlParsing.h"

namespace epub {

class epubHtmlResource : public epubResource {
public:
    epubHtmlResource(const std::u16string& base, const std::u16string& path);
    ~epubHtmlResource() override;

    xercesc::DOMDocument* document() const;
    // Releases the current document, then owns the new one (which may be null).
    void setDocument(DocumentPtr document);

    ResourceKind kind() const override;
    // Writes savedBytes() to the page file; a page without a document keeps its file as it is.
    // Raises what savedBytes raises, and epubCantWriteFile naming the page when the file cannot
    // be written; the file then holds what it held before.
    void save() override;
    // What the page file holds once saved: a copy of the document made valid XHTML (the page was
    // cleaned when it was read in, and is not cleaned again), with a byte-order mark and CR LF
    // line ends; none for a page without a document. Raises epubCantWriteFile naming the page,
    // with the reason the markup libraries refused it. Reads nothing but this page, so pages may
    // be saved on several threads at once.
    std::optional<std::string> savedBytes() const;
    // The language the saved page declares when it declares none of its own.
    void setBookLanguage(const std::u16string& language);

private:
    DocumentPtr document_;
    std::u16string bookLanguage_;
};

}  // namespace epub
