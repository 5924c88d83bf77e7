// The files of an archive made ready on worker threads while the zip library writes them.
#include "export/FolderPacker.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <cerrno>
#include <limits>
#include <utility>

#include "book/epubResource.h"
#include "book/epubResourcesFolder.h"
#include "core/FileKinds.h"
#include "core/epubExceptions.h"
#include "export/SavedPages.h"
#include "platform/RegularFile.h"
#include "platform/ReplaceFile.h"
#include "platform/Strings.h"

namespace epub {

namespace {

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

// The mode a saved page's entry takes: that of the files the working folder's writer makes.
const mode_t kSavedPageMode = S_IFREG | platform::ReplaceOptions().mode;

// A file's bytes, or the reason it has none.
struct FileBytes {
    std::string bytes;
    std::time_t mtime = 0;
    mode_t mode = 0;
};

[[noreturn]] void unreadable(const std::u16string& path, int error) {
    throw epubCantArchiveFolder(path + (error == ENOENT || error == ENOTDIR ? u": gone from the working folder before it was zipped"
                                                                            : u": cannot be read for the archive"));
}

// The file opened, with its size and time; raises epubCantArchiveFolder naming it when it cannot be.
platform::FileDescriptor openFile(const std::u16string& path, struct stat& status) {
    platform::FileDescriptor file = platform::openRegularFile(platform::toUtf8(path), status);
    if (!file.valid()) unreadable(path, errno);
    return file;
}

FileBytes readWhole(const std::u16string& path) {
    struct stat status;
    const platform::FileDescriptor file = openFile(path, status);
    FileBytes read;
    read.mtime = status.st_mtime;
    read.mode = status.st_mode;
    read.bytes.resize(static_cast<std::size_t>(status.st_size));
    if (platform::readAt(file.get(), 0, &read.bytes[0], read.bytes.size()) != read.bytes.size())
        throw epubCantArchiveFolder(path + u": changed while it was zipped");
    return read;
}

// The part of a picture its way is decided on: all of a small one, the middle of a larger one.
std::string sampleOf(const std::u16string& path, std::uint64_t& size) {
    struct stat status;
    const platform::FileDescriptor file = openFile(path, status);
    size = static_cast<std::uint64_t>(status.st_size);
    const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(size, kCompressionSample));
    const std::uint64_t at = (size - length) / 2;
    std::string sample(length, '\0');
    if (platform::readAt(file.get(), at, &sample[0], length) != length)
        throw epubCantArchiveFolder(path + u": changed while it was zipped");
    return sample;
}

}  // namespace

struct FolderPacker::File {
    std::u16string path;
    std::shared_ptr<epubResource> resource;  // none for a file that is no resource of the book
    const SavedPages::Page* saved = nullptr;  // the page as it was saved
    bool picture = false;
    Way way = Way::Made;
    std::uint64_t size = 0;  // known once planned (pages: unknown until saved)
    DeflatedData data;
    std::time_t mtime = 0;
    mode_t mode = 0;
};

FolderPacker::FolderPacker(const std::vector<ArchiveEntry>& entries, const epubResourcesFolder* resources,
                           const SavedPages* pages, unsigned workers)
    : pages_(pages), fileOfEntry_(entries.size(), kNone), jobOfEntry_(entries.size(), kNone), workers_(workers < 2 ? 0 : workers) {
    std::unordered_map<std::u16string, std::shared_ptr<epubResource>> byPath;
    if (resources) {
        const auto all = resources->allResources();
        for (const auto& resource : *all) byPath.emplace(resource->fullPath(), resource);
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].folder) continue;
        File file;
        file.path = entries[i].path;
        const auto found = byPath.find(file.path);
        if (found != byPath.end()) {
            file.resource = found->second;
            byPath.erase(found);
        }
        if (pages_) file.saved = pages_->find(file.path);
        if (file.saved) file.way = Way::Saved;
        file.picture = !file.saved && fileKindOf(file.path) == FileKind::Image;
        fileOfEntry_[i] = files_.size();
        files_.push_back(std::move(file));
    }
    // A saved page whose file the listing did not find (gone, or a folder in its place) has no
    // place in the book, which would go out without it.
    for (const auto& [path, resource] : byPath)
        if (pages_ && pages_->find(path)) throw epubCantWriteFile(path);
}

FolderPacker::~FolderPacker() { stop(); }

void FolderPacker::stop() {
    if (making_) making_->stop();
}

bool FolderPacker::planFile(File& file, const std::function<bool()>& stopped) {
    if (file.resource) {
        if (!file.resource->tryLockUnless(stopped)) {
            if (stopped && stopped()) return false;
            file.resource->throwLockHeld();
        }
        file.resource->unlock();
    }
    if (file.picture) {
        const std::string sample = sampleOf(file.path, file.size);
        if (gainsTooLittle(sample)) {
            file.way = Way::Stored;
            return true;
        }
    } else {
        // Opened, not only looked at: the zip library, left to read a large file itself, would
        // fail on an unreadable one without naming it. The descriptor is not kept for the making,
        // which would hold one for every file of the archive at once.
        struct stat status;
        openFile(file.path, status);
        file.size = static_cast<std::uint64_t>(status.st_size);
    }
    file.way = file.size > kHeldFileLimit ? Way::LibraryDeflated : Way::Made;
    return true;
}

bool FolderPacker::makeFile(File& file, const std::function<bool()>& stopped) {
    FileBytes read = readWhole(file.path);
    file.mtime = read.mtime;
    file.mode = read.mode;
    return deflateData(read.bytes, file.data, stopped);
}

void FolderPacker::plan(const std::function<bool()>& cancelled) {
    // Saved pages were looked at when they were saved; every other file is now.
    std::vector<std::size_t> planned;
    for (std::size_t i = 0; i < files_.size(); ++i)
        if (!files_[i].saved) planned.push_back(i);
    OrderedWork::runAll(
        planned.size(),
        [this, &planned](std::size_t job, const std::function<bool()>& stopped) { return planFile(files_[planned[job]], stopped); },
        workers_, cancelled);
    std::vector<std::uint64_t> weights;
    for (std::size_t i = 0; i < files_.size(); ++i) {
        if (files_[i].way != Way::Made) continue;
        madeFiles_.push_back(i);
        weights.push_back(files_[i].size);
    }
    for (std::size_t entry = 0; entry < fileOfEntry_.size(); ++entry)
        if (fileOfEntry_[entry] != kNone && files_[fileOfEntry_[entry]].way == Way::Made)
            jobOfEntry_[entry] = static_cast<std::size_t>(
                std::lower_bound(madeFiles_.begin(), madeFiles_.end(), fileOfEntry_[entry]) - madeFiles_.begin());
    const std::size_t ahead = kEntriesAheadPerWorker * std::max(1u, workers_);
    making_ = std::make_unique<OrderedWork>(
        std::move(weights),
        [this](std::size_t job, const std::function<bool()>& stopped) { return makeFile(files_[madeFiles_[job]], stopped); },
        workers_, OrderedWork::Limits{ahead, kBytesAhead});
}

FolderPacker::Way FolderPacker::wayOf(std::size_t index) const { return files_[fileOfEntry_[index]].way; }

bool FolderPacker::ready(std::size_t index, const std::function<bool()>& cancelled) {
    if (files_[fileOfEntry_[index]].saved) return true;
    // Asked from within the zip library, which only learns that the entry failed; the reason
    // waits here for the caller.
    try {
        making_->wait(jobOfEntry_[index], cancelled);
        return true;
    } catch (const epubCancel&) {
        cancelled_ = true;
    } catch (...) {
        failure_ = std::current_exception();
    }
    making_->stop();
    return false;
}

FolderPacker::Facts FolderPacker::facts(std::size_t index) const {
    const File& file = files_[fileOfEntry_[index]];
    if (file.saved) return {file.saved->size, file.saved->compressedSize, file.saved->crc, file.saved->mtime, kSavedPageMode};
    return {file.data.size, file.data.bytes.size(), file.data.crc, file.mtime, static_cast<unsigned>(file.mode)};
}

bool FolderPacker::read(std::size_t index, std::uint64_t at, void* into, std::size_t length) const {
    const File& file = files_[fileOfEntry_[index]];
    if (file.saved) return pages_->read(*file.saved, at, into, length);
    if (at + length > file.data.bytes.size()) return false;
    std::memcpy(into, file.data.bytes.data() + at, length);
    return true;
}

void FolderPacker::written(std::size_t index) {
    const std::size_t job = jobOfEntry_[index];
    if (job == kNone) return;
    std::string().swap(files_[madeFiles_[job]].data.bytes);
    making_->release(job);
}

}  // namespace epub
