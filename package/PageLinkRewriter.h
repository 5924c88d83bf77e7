#pragma once
// Makes the links between the pages of a book lead to the pages as the book holds them.
#include <map>
#include <memory>
#include <set>
#include <string>

namespace epub {

class epubHtmlResource;
class epubResourcesFolder;

// Run once the book is complete, before its pages are saved. Every href of an a, area or link
// element (style-sheet links aside) that names the source file of a page of the book becomes
// that page's URL, with its fragment when the page has an element of that id. A link to any
// other local file loses its href; links with a scheme and links within the page stay. A page's
// links are rewritten once, however often the book is closed.
class PageLinkRewriter {
public:
    explicit PageLinkRewriter(epubResourcesFolder& folder);
    void rewriteAll();

private:
    void rewritePage(const std::shared_ptr<epubHtmlResource>& page);
    // The page imported from the file at `path`, or null; remembered per path.
    std::shared_ptr<epubHtmlResource> pageAt(const std::u16string& path);
    const std::set<std::u16string>& idsOf(const std::shared_ptr<epubHtmlResource>& page);

    epubResourcesFolder& folder_;
    std::map<std::u16string, std::shared_ptr<epubHtmlResource>> pagesByPath_;
    std::map<const epubHtmlResource*, std::set<std::u16string>> ids_;
};

}  // namespace epub
