#pragma once
// The NCX 2005-1 navigation document; the constructor runs the heading scan, which gives the
// headings of the pages their ids, so it must be built before the pages are saved.
#include <memory>
#include <string>
#include <vector>

#include "book/epubBook.h"
#include "package/HtmlHeadings.h"
#include "package/xmlpart.h"

namespace epub {

class epubNCXmaker : public xmlpart<epubBook> {
public:
    epubNCXmaker(std::shared_ptr<epubBook> book, const std::u16string& path);
    void make() override;

    // The table of contents: a record per heading of the pages (or per page without one), in
    // reading order; the cover page has none. Flat in an EPUB 2 book, as its NCX has always been;
    // nested by heading level in an EPUB 3 book, whose navigation document lists the same.
    const std::vector<HtmlHeadings::htmlHead>& contents() const;

    // The pages of the reading order that the table of contents covers: all but the cover page.
    static std::shared_ptr<HtmlHeadings::PageList> contentPages(const epubBook& book);

private:
    void writeMeta(const std::u16string& name, const std::u16string& content);
    void writeText(const std::u16string& text);
    // Starts a navPoint with its label and link; the caller adds children and ends it.
    void writePoint(const std::u16string& number, const std::u16string& label, const std::u16string& src);
    void writeNavPoint(const HtmlHeadings::htmlHead& heading, unsigned long& playOrder);
    void writeFallbackPoint();

    std::shared_ptr<std::vector<HtmlHeadings::htmlHead>> headings_;
};

}  // namespace epub
