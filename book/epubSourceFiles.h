#pragma once
// Where the files of a book came from: one resource per source file, however the path to it is
// spelled, and the source path of each imported page.
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/FileIdentity.h"

namespace epub {

class epubResource;
class epubHtmlResource;

class epubSourceFiles {
public:
    // The resource made from the file at `path`, if that file is still the one it was made from;
    // null otherwise.
    std::shared_ptr<epubResource> resourceFor(const std::u16string& path) const;
    // Records that `resource` holds the file at `path`; a path naming no regular file is not kept.
    void rememberResource(const std::u16string& path, std::shared_ptr<epubResource> resource);

    // Records the file `page` was imported from; the first page imported from a file stays its page.
    void rememberPage(const std::u16string& path, std::shared_ptr<epubHtmlResource> page);
    // The page imported from the file at `path`, or null.
    std::shared_ptr<epubHtmlResource> pageFor(const std::u16string& path) const;
    // The source path of `page` with links, "." and ".." resolved, so that its references are
    // taken as the file system takes them; empty for a page that was not imported from a file.
    std::u16string sourceOf(const epubHtmlResource& page) const;

    // Forgets every record of `resource` (as a copy of a file, or as a page), which has left the book.
    void forget(const epubResource& resource);

    // True the first time it is asked for `page`: its links, once made to lead to the pages of
    // the book, are not taken for links to source files again when the book is closed again
    // after a failed close.
    bool firstLinkRewrite(const epubHtmlResource& page);

private:
    struct Entry {
        platform::FileIdentity identity;
        std::shared_ptr<epubResource> resource;
    };
    mutable std::mutex lock_;
    std::map<platform::FileIdentity, Entry> resources_;
    std::map<platform::FileIdentity, std::shared_ptr<epubHtmlResource>> pages_;
    std::map<const epubHtmlResource*, std::u16string> pageSources_;
    std::set<const epubHtmlResource*> linksRewritten_;
};

}  // namespace epub
