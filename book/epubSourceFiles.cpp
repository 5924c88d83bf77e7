// Where the files of a book came from: one resource per source file, however the path to it is
// spelled, and the source path of each imported page.
#include "book/epubSourceFiles.h"

#include <iterator>

#include "book/epubHtmlResource.h"

namespace epub {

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
    resources_[*identity] = Entry{*identity, std::move(resource)};
}

void epubSourceFiles::rememberPage(const std::u16string& path,
                                   std::shared_ptr<epubHtmlResource> page) {
    const auto identity = platform::regularFileIdentity(path);
    std::lock_guard<std::mutex> hold(lock_);
    pageSources_[page.get()] = platform::resolvedPath(path);
    if (identity) pages_.emplace(*identity, std::move(page));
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

void epubSourceFiles::forget(const epubResource& resource) {
    std::lock_guard<std::mutex> hold(lock_);
    for (auto it = resources_.begin(); it != resources_.end();)
        it = it->second.resource.get() == &resource ? resources_.erase(it) : std::next(it);
    for (auto it = pages_.begin(); it != pages_.end();)
        it = static_cast<const epubResource*>(it->second.get()) == &resource ? pages_.erase(it) : std::next(it);
    const auto* page = dynamic_cast<const epubHtmlResource*>(&resource);
    if (!page) return;
    pageSources_.erase(page);
    linksRewritten_.erase(page);
}

bool epubSourceFiles::firstLinkRewrite(const epubHtmlResource& page) {
    std::lock_guard<std::mutex> hold(lock_);
    return linksRewritten_.insert(&page).second;
}

}  // namespace epub
