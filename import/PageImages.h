#pragma once
// The pictures an imported page shows, brought into the book or left out with a reason.
#include <string>
#include <vector>
#include <xercesc/dom/DOMDocument.hpp>

namespace epub { class epubBook; }

namespace epubImport {

class PageReach;

// Copies each picture a page refers to (a file beside it, or the bytes of a data: URI) into the
// book and points the page's img elements at the copy. A picture that cannot be brought in costs
// only itself: its img elements give way to their alt text.
class PageImages {
public:
    // The page at `pagePath` brings in only the pictures `reach` allows.
    PageImages(epub::epubBook& book, const std::u16string& pagePath, const PageReach& reach);

    // Rewrites the document's references; returns one line per picture left out, naming the
    // page, the reference and why.
    std::vector<std::u16string> bringIn(xercesc::DOMDocument& document);

    // Longer references are cut in the lines: a data: URI can be megabytes long.
    static constexpr std::size_t kShownReferenceLength = 200;

private:
    // The book's reference to its copy of the picture, or empty with `reason` set.
    std::u16string copyIn(const std::u16string& reference, std::u16string& reason);
    std::u16string copyInData(const std::string& uri, std::u16string& reason);
    // `source` is a file the page may reach, with its links resolved.
    std::u16string copyInFile(const std::u16string& source, std::u16string& reason);

    epub::epubBook& book_;
    std::u16string pagePath_;
    const PageReach& reach_;
};

}  // namespace epubImport
