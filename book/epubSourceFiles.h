#pragma once
// Where the files of a book came from: one resource per source file, however the path to it is
// spelled, and the source path of each imported page.
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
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

    // While recording, every change of the records is logged with what it replaced, so that
    // the changes after a mark can be undone without copying the records.
    void startRecording();
    // The mark of the changes so far.
    std::size_t recordedChanges() const;
    // Takes back the changes made since `mark`; never raises.
    void undoChanges(std::size_t mark) noexcept;
    // Ends the recording; what was changed stays.
    void stopRecording() noexcept;

    // True the first time it is asked for `page`: its links, once made to lead to the pages of
    // the book, are not taken for links to source files again when the book is closed again
    // after a failed close.
    bool firstLinkRewrite(const epubHtmlResource& page);

private:
    struct Entry {
        platform::FileIdentity identity;
        std::shared_ptr<epubResource> resource;
    };
    // Logs how to take back a change, when recording; lock_ is held.
    void logUndo(std::function<void()> undo);

    mutable std::mutex lock_;
    bool recording_ = false;
    std::vector<std::function<void()>> undo_;  // in the order of the changes
    // Looked up at every addition: hashed, so that a large book costs no more per page.
    template <typename Value>
    using ByFile = std::unordered_map<platform::FileIdentity, Value, platform::FileIdentityHash, platform::SameFile>;
    ByFile<Entry> resources_;
    ByFile<std::shared_ptr<epubHtmlResource>> pages_;
    std::unordered_map<const epubHtmlResource*, std::u16string> pageSources_;
    std::unordered_set<const epubHtmlResource*> linksRewritten_;
};

}  // namespace epub
