#pragma once
// The picture a script makes the cover of its book, and the page that shows it first.
#include <memory>
#include <string>

namespace epub {

class epubBook;
class epubHtmlResource;
class epubResource;

class epubCover {
public:
    // The picture at `path`, checked now: a regular file the book may reach, named and made as a
    // picture the book carries as it is (JPEG, PNG, GIF, SVG), no larger than a book's file may
    // be. Raises epubRuntimeException naming the path and why it is no cover.
    explicit epubCover(const std::u16string& path);

    // Copies the picture into the book (the copy a page already uses, if one does) and adds the
    // cover page, whose name puts it first in the reading order; once. Raises what adding them
    // raises, and leaves the book as it was then.
    void place(epubBook& book);

    // The picture with every link resolved.
    const std::u16string& path() const;
    // What place() added; null before.
    const std::shared_ptr<epubResource>& image() const;
    const std::shared_ptr<epubHtmlResource>& page() const;

    // The file name of the cover page: it sorts before every "Part" page.
    static constexpr const char16_t* kPageName = u"Cover.xhtml";

private:
    std::u16string given_;  // as the script named it, for messages
    std::u16string path_;
    std::shared_ptr<epubResource> image_;
    std::shared_ptr<epubHtmlResource> page_;
};

}  // namespace epub
