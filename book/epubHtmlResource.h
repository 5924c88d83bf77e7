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
    // Writes the page file from a copy of the document made valid XHTML: the page was cleaned
    // when it was read in, and is not cleaned again. Raises epubCantWriteFile naming the page
    // (with the reason when the markup libraries refused it); the file then holds what it held
    // before.
    void save() override;
    // save, giving the bytes the file then holds; none for a page without a document, whose file
    // stays as it is. Touches nothing but this page, so pages may be saved on several threads.
    std::optional<std::string> saveGivingBytes();
    // The language the saved page declares when it declares none of its own.
    void setBookLanguage(const std::u16string& language);

private:
    DocumentPtr document_;
    std::u16string bookLanguage_;
};

}  // namespace epub
