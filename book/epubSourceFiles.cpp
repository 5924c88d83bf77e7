// Where the files of a book came from: one resource per source file, however the path to it is
// spelled, and the source path of each imported page.
#include "book/epubSourceFiles.h"

#include <utility>

#include "book/epubHtmlResource.h"

namespace epub {

// Ties files on disk to the resources and pages made from them, keyed by the identity the platform
// gives a file, so two spellings of one path meet in one entry. Lookups and changes hold the one
// mutex. While recording is on, each change of the resource and page maps also logs a closure that
// reverses it; the length of that log serves as a mark, and undoing runs the closures back to it.
std::shared_ptr<epubResource> epubSourceFiles::resourceFor(const std::u16string& path) const {
    const auto identity = platform::regularFileIdentity(path);
    if (!identity) return nullptr;
    std::lock_guard<std::mutex> hold(lock_);
    const auto found = resources_.find(*identity);
    if (found == resources_.end() || !found->second.identity.sameContent(*identity)) return nullptr;
    return found->second.resource;
}

void epubSourceFiles::rememberResource(const std::u16string& path,
                                       std::shared_ptr<epubResource> resource) {
    const auto identity = platform::regularFileIdentity(path);
    if (!identity) return;
    std::lock_guard<std::mutex> hold(lock_);
    const auto found = resources_.find(*identity);
    if (found == resources_.end()) {
        // The closure is logged before the insertion; should the insertion throw, running it later
        // erases a key that is absent, which does nothing.
        logUndo([this, key = *identity] { resources_.erase(key); });
        resources_.emplace(*identity, Entry{*identity, std::move(resource)});
        return;
    }
    // The old entry is copied into the closure before the next line overwrites it. The map key
    // stays the one first inserted, so the current identity lives in the entry, where resourceFor
    // compares its content.
    logUndo([this, key = *identity, earlier = found->second] { resources_[key] = earlier; });
    found->second = Entry{*identity, std::move(resource)};
}

void epubSourceFiles::rememberPage(const std::u16string& path,
                                   std::shared_ptr<epubHtmlResource> page) {
    // The file system is asked before the lock is taken, so slow disk access does not hold up
    // other threads.
    const auto identity = platform::regularFileIdentity(path);
    std::u16string source = platform::resolvedPath(path);
    std::lock_guard<std::mutex> hold(lock_);
    const auto known = pageSources_.find(page.get());
    if (known == pageSources_.end()) {
        logUndo([this, key = page.get()] { pageSources_.erase(key); });
        pageSources_.emplace(page.get(), std::move(source));
    } else {
        logUndo([this, key = page.get(), earlier = known->second] { pageSources_[key] = earlier; });
        known->second = std::move(source);
    }
    // The pointer is moved only here, as the steps above still need page.get(). A file that
    // already has a page keeps it, and then nothing is logged.
    if (identity && pages_.emplace(*identity, std::move(page)).second)
        logUndo([this, key = *identity] { pages_.erase(key); });
}

std::shared_ptr<epubHtmlResource> epubSourceFiles::pageFor(const std::u16string& path) const {
    const auto identity = platform::regularFileIdentity(path);
    if (!identity) return nullptr;
    std::lock_guard<std::mutex> hold(lock_);
    const auto found = pages_.find(*identity);
    return found == pages_.end() ? nullptr : found->second;
}

std::u16string epubSourceFiles::sourceOf(const epubHtmlResource& page) const {
    std::lock_guard<std::mutex> hold(lock_);
    const auto found = pageSources_.find(&page);
    return found == pageSources_.end() ? std::u16string() : found->second;
}

// Leaves the log as it is, so a second call during a recording keeps earlier marks valid.
void epubSourceFiles::startRecording() {
    std::lock_guard<std::mutex> hold(lock_);
    recording_ = true;
}

std::size_t epubSourceFiles::recordedChanges() const {
    std::lock_guard<std::mutex> hold(lock_);
    return undo_.size();
}

void epubSourceFiles::undoChanges(std::size_t mark) noexcept {
    std::lock_guard<std::mutex> hold(lock_);
    // Newest first, since a later closure may restore a value that an earlier one then erases.
    // With five entries and a mark of 2, the fifth, fourth and third run. They touch the maps
    // directly, because lock_ is held and not recursive.
    while (undo_.size() > mark) {
        undo_.back()();
        undo_.pop_back();
    }
}

void epubSourceFiles::stopRecording() noexcept {
    std::lock_guard<std::mutex> hold(lock_);
    recording_ = false;
    undo_.clear();
}

// Outside a recording the closure is dropped, so the log does not grow.
void epubSourceFiles::logUndo(std::function<void()> undo) {
    if (recording_) undo_.push_back(std::move(undo));
}

bool epubSourceFiles::firstLinkRewrite(const epubHtmlResource& page) {
    std::lock_guard<std::mutex> hold(lock_);
    return linksRewritten_.insert(&page).second;
}

}  // namespace epub
