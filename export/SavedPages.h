#pragma once
// The pages of a book saved before its package documents are written, which declare what the
// saved pages hold: on worker threads, each page deflated into a scratch file of its own worker,
// so that the archive takes them from there, and the whole book is never held in memory.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/FileDescriptor.h"

namespace epub {

class epubHtmlResource;
class epubResourcesFolder;

class SavedPages {
public:
    // A page as the archive is to hold it: deflated, at `offset` in scratch file `scratch`.
    struct Page {
        std::uint64_t size = 0;  // of the saved page
        std::uint64_t compressedSize = 0;
        std::uint32_t crc = 0;
        std::time_t mtime = 0;
        std::size_t scratch = 0;
        std::uint64_t offset = 0;
    };

    // The pages of `folder` that have a document; its scratch files go in its working folder.
    // `workers` threads save them (fewer than two: the caller's thread alone).
    SavedPages(const epubResourcesFolder& folder, unsigned workers);
    ~SavedPages();
    SavedPages(const SavedPages&) = delete;
    SavedPages& operator=(const SavedPages&) = delete;

    // Saves every page, each under its lock, asking `cancelled` while it waits: raises epubCancel
    // when it says so, and the reason of the first page (in the folder's order) that cannot be
    // saved: epubCantWriteFile naming the page, epubCantGetResourceMutex for a page whose lock
    // another holder keeps.
    void save(const std::function<bool()>& cancelled);

    // The saved page whose file is `path`; null for any other file.
    const Page* find(const std::u16string& path) const;
    // Reads `length` bytes of the page's deflated data from `at`; false when the scratch file
    // gives fewer.
    bool read(const Page& page, std::uint64_t at, void* into, std::size_t length) const;

private:
    struct Scratch {
        platform::FileDescriptor file;
        std::uint64_t end = 0;
        bool inUse = false;
    };
    // False when it stopped; raises the reason the page cannot be saved.
    bool savePage(std::size_t index, const std::function<bool()>& stopped);
    // A scratch file no other job writes meanwhile, made when all are in use: its place in
    // scratch_, and the file itself, which stays where it is as scratch_ grows.
    std::pair<std::size_t, Scratch*> takeScratch(const std::u16string& pagePath);
    void giveBack(std::size_t scratch);

    std::vector<std::shared_ptr<epubHtmlResource>> pages_;
    std::vector<Page> saved_;
    std::unordered_map<std::u16string, std::size_t> byPath_;
    std::string folder_;
    unsigned workers_;
    std::mutex scratchLock_;
    std::vector<std::unique_ptr<Scratch>> scratch_;
};

}  // namespace epub
