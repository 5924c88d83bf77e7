#pragma once
// The files of an archive made ready on worker threads: data deflated ahead, pictures that
// deflate would not shrink told apart, the pages taken as they were saved, while the zip library
// writes the entries in order.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "export/ArchiveEntries.h"
#include "export/EntryCompression.h"
#include "export/OrderedWork.h"

namespace epub {

class epubResourcesFolder;
class SavedPages;

class FolderPacker {
public:
    // How a file goes into the archive.
    enum class Way {
        Saved,            // a page saved before (SavedPages), deflated
        Made,             // deflated ahead into memory: files of moderate size
        Stored,           // as it is, read by the zip library: a picture deflate would not shrink
        LibraryDeflated,  // deflated by the zip library as it writes, too large to hold in memory
    };

    // Files larger than this are never held in memory whole.
    static constexpr std::uint64_t kHeldFileLimit = 64u << 20;
    // Entries made ahead of the one being written, at most, per worker; and the most bytes they
    // may hold together (an entry larger than that is made only when it is the next one).
    static constexpr std::size_t kEntriesAheadPerWorker = 4;
    static constexpr std::uint64_t kBytesAhead = 256u << 20;

    // What the zip library is told of a Saved or Made entry.
    struct Facts {
        std::uint64_t size = 0;
        std::uint64_t compressedSize = 0;
        std::uint32_t crc = 0;
        std::time_t mtime = 0;
        unsigned mode = 0;  // of the file it was made of, as stat gives it
    };

    // The files of `entries` (folders are left to the caller). `resources`, when given, tells
    // which of them are the book's resources: the lock of each is taken and given back, so that a
    // holder elsewhere fails the packing, and a page with a document goes in as `pages` saved it
    // (every such page must be among the entries). `workers` threads do the work (fewer than
    // two: none, and each entry is made when it is wanted).
    FolderPacker(const std::vector<ArchiveEntry>& entries, const epubResourcesFolder* resources,
                 const SavedPages* pages, unsigned workers);
    ~FolderPacker();
    FolderPacker(const FolderPacker&) = delete;
    FolderPacker& operator=(const FolderPacker&) = delete;

    // Decides the way of every file and starts the making. Asks `cancelled` while it waits, and
    // raises epubCancel when it says so; raises the reason of the first file that cannot be
    // planned, in the order of the archive: epubCantArchiveFolder for a file gone or unreadable,
    // epubCantGetResourceMutex for a resource whose lock another holder keeps.
    void plan(const std::function<bool()>& cancelled);
    // The way of entry `index` (an index into the entries given); plan() first.
    Way wayOf(std::size_t index) const;

    // For the zip library's source of a Saved or Made entry, in the order of the archive: waits
    // for it, asking `cancelled`; false when it failed or the packing was cancelled (see below).
    bool ready(std::size_t index, const std::function<bool()>& cancelled);
    Facts facts(std::size_t index) const;
    // Copies `length` bytes of the entry's deflated data from `at`; false when they cannot be read.
    bool read(std::size_t index, std::uint64_t at, void* into, std::size_t length) const;
    // The entry's data has been written: it is dropped, and makes room for the next.
    void written(std::size_t index);

    // After a wait gave false: whether a cancel stopped the packing, else the reason of the entry
    // that failed (epubCantArchiveFolder, epubCantGetResourceMutex).
    bool cancelled() const { return cancelled_; }
    std::exception_ptr failure() const { return failure_; }

    // Ends all work now: the threads are joined.
    void stop();

private:
    struct File;
    // False when stopped; raise the reason the file cannot go into the archive.
    bool planFile(File& file, const std::function<bool()>& stopped);
    bool makeFile(File& file, const std::function<bool()>& stopped);

    const SavedPages* pages_;
    std::vector<File> files_;
    std::vector<std::size_t> fileOfEntry_;  // entry index -> place in files_ (folders: kNone)
    std::vector<std::size_t> madeFiles_;    // the places in files_ of the Made files, in archive order
    std::vector<std::size_t> jobOfEntry_;   // entry index -> place in madeFiles_ (others: kNone)
    unsigned workers_;
    std::unique_ptr<OrderedWork> making_;
    bool cancelled_ = false;
    std::exception_ptr failure_;
};

}  // namespace epub
