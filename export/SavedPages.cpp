// The pages of a book saved on worker threads before its package documents are written.
#include "export/SavedPages.h"

#include <unistd.h>

#include <optional>

#include "book/epubHtmlResource.h"
#include "book/epubResourcesFolder.h"
#include "core/epubExceptions.h"
#include "export/EntryCompression.h"
#include "export/OrderedWork.h"
#include "platform/AnonymousFile.h"
#include "platform/FileDescriptor.h"
#include "platform/RegularFile.h"
#include "platform/ScopedUnlock.h"
#include "platform/Strings.h"

namespace epub {

// A page's position in pages_ is also its index in saved_ and the value byPath_ holds for its
// path, so the three must be filled together. Fewer than two workers become 0, the count that
// save() passes on to OrderedWork::runAll.
SavedPages::SavedPages(const epubResourcesFolder& folder, unsigned workers)
    : folder_(platform::toUtf8(folder.rootPath())), workers_(workers < 2 ? 0 : workers) {
    const auto pages = folder.pages(false);
    for (const auto& page : *pages)
        if (page->document()) {
            byPath_.emplace(page->fullPath(), pages_.size());
            pages_.push_back(page);
        }
    // Sized once, before any job runs: each job then writes its own element without a lock, and
    // the pointers find() gives out stay good.
    saved_.resize(pages_.size());
}

SavedPages::~SavedPages() = default;

std::pair<std::size_t, SavedPages::Scratch*> SavedPages::takeScratch(const std::u16string& pagePath) {
    const std::lock_guard<std::mutex> lock(scratchLock_);
    for (std::size_t i = 0; i < scratch_.size(); ++i)
        if (!scratch_[i]->inUse) {
            scratch_[i]->inUse = true;
            return {i, scratch_[i].get()};
        }
    auto scratch = std::make_unique<Scratch>();
    scratch->file = platform::anonymousFile(folder_);
    if (!scratch->file.valid()) throw epubCantWriteFile(pagePath);
    scratch->inUse = true;
    scratch_.push_back(std::move(scratch));
    return {scratch_.size() - 1, scratch_.back().get()};
}

// Taking the same lock as takeScratch also hands over `end`: the next job to take this file sees
// the value its last user left.
void SavedPages::giveBack(std::size_t scratch) {
    const std::lock_guard<std::mutex> lock(scratchLock_);
    scratch_[scratch]->inUse = false;
}

bool SavedPages::savePage(std::size_t index, const std::function<bool()>& stopped) {
    epubHtmlResource& page = *pages_[index];
    std::optional<std::string> bytes;
    {
        // A false result means either a stop or a lock that stayed taken, so `stopped` is asked
        // again to tell a quiet end from an error.
        if (!page.tryLockUnless(stopped)) {
            if (stopped && stopped()) return false;
            page.throwLockHeld();
        }
        const platform::ScopedUnlock<epubResource> holder(page);
        // The lock covers only this step; deflating and writing work on the copy in `bytes`, so
        // other users of the page need not wait for them.
        bytes = page.savedBytes();
    }
    // The document went meanwhile: the book would have the page's placeholder.
    if (!bytes) throw epubCantWriteFile(page.fullPath());
    DeflatedData deflated;
    if (!deflateData(*bytes, deflated, stopped)) return false;
    bytes.reset();
    Page& saved = saved_[index];
    saved.size = deflated.size;
    saved.crc = deflated.crc;
    saved.compressedSize = deflated.bytes.size();
    saved.mtime = std::time(nullptr);
    const auto [place, taken] = takeScratch(page.fullPath());
    saved.scratch = place;
    // Taken, the scratch file is this job's alone until it is given back.
    Scratch& scratch = *taken;
    // Pages lie end to end in a scratch file: with `end` at 0, a page of 500 deflated bytes gets
    // offset 0 and moves `end` to 500, where the next one starts.
    saved.offset = scratch.end;
    const bool written = ::lseek(scratch.file.get(), static_cast<off_t>(scratch.end), SEEK_SET) >= 0 &&
                         platform::writeAll(scratch.file.get(), deflated.bytes.data(), deflated.bytes.size());
    // After a failed write `end` stays put, so whatever part was written belongs to no page.
    if (written) scratch.end += deflated.bytes.size();
    giveBack(saved.scratch);
    // No room for it in the working folder: the page cannot be saved.
    if (!written) throw epubCantWriteFile(page.fullPath());
    return true;
}

void SavedPages::save(const std::function<bool()>& cancelled) {
    OrderedWork::runAll(
        pages_.size(), [this](std::size_t index, const std::function<bool()>& stopped) { return savePage(index, stopped); },
        workers_, cancelled);
}

// The sizes and offset are filled in only once save() has got through the page; before that the
// entry found holds zeros.
const SavedPages::Page* SavedPages::find(const std::u16string& path) const {
    const auto found = byPath_.find(path);
    return found == byPath_.end() ? nullptr : &saved_[found->second];
}

// `at` counts from the page's own start: offset 500 and `at` 100 read from byte 600 of the scratch
// file. The caller keeps at + length within compressedSize, since another page may follow. No lock
// is taken, so this must not overlap save(), which can grow scratch_.
bool SavedPages::read(const Page& page, std::uint64_t at, void* into, std::size_t length) const {
    return platform::readAt(scratch_[page.scratch]->file.get(), page.offset + at, into, length) == length;
}

}  // namespace epub
