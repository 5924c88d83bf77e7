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
// that page's URL, with its fragment when the page has an element of that id (under the id it
// was renamed to, when the page's ids were made valid and unique). A link to any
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
    // The fragment that leads to the element a link to `fragment` (as written, or percent-decoded
    // as browsers look it up) meant in `page`: the fragment itself, or the id the element has
    // since its id was renamed; empty when no element of the page has it.
    std::u16string fragmentIn(const std::shared_ptr<epubHtmlResource>& page, const std::u16string& fragment);

    epubResourcesFolder& folder_;
    std::map<std::u16string, std::shared_ptr<epubHtmlResource>> pagesByPath_;
    std::map<const epubHtmlResource*, std::set<std::u16string>> ids_;
};

}  // namespace epub
