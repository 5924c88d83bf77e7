#pragma once
// The navigation document of an EPUB 3 book: its table of contents, nested by heading level,
// and its landmarks (the cover, the table of contents, the start of the body).
#include <memory>
#include <string>
#include <vector>

#include "book/epubBook.h"
#include "package/HtmlHeadings.h"
#include "package/xmlpart.h"

namespace epub {

class epubNavMaker : public xmlpart<epubBook> {
public:
    // `contents` is the table of contents of the NCX (epubNCXmaker::contents), whose scan gave
    // the headings the ids the links lead to.
    epubNavMaker(std::shared_ptr<epubBook> book, const std::u16string& path,
                 const std::vector<HtmlHeadings::htmlHead>& contents);
    void make() override;

    // Where the document lies in the content folder, and its manifest id.
    static constexpr const char16_t* kFileName = u"nav.xhtml";
    static constexpr const char16_t* kManifestId = u"nav";

private:
    void writeEntries(const std::vector<HtmlHeadings::htmlHead>& entries);
    void writeLink(const std::u16string& type, const std::u16string& href, const std::u16string& label);
    void writeFixedText(const std::u16string& element, const std::u16string& text);

    const std::vector<HtmlHeadings::htmlHead>& contents_;
    // Whether the texts the document gives itself ("Contents", ...) need their language said:
    // they are English, the book may not be.
    bool foreignLabels_ = false;
};

}  // namespace epub
