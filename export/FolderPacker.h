#pragma once
// The files of an archive made ready on worker threads: pages saved, data deflated, pictures
// that deflate would not shrink told apart, while the zip library writes the entries in order.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "export/ArchiveEntries.h"
#include "export/EntryCompression.h"
#include "export/OrderedWork.h"

namespace epub {

class epubResource;
class epubResourcesFolder;

class FolderPacker {
public:
    // How a file goes into the archive.
    enum class Way {
        Made,           // deflated ahead into memory: pages, saved on the way, and files of moderate size
        Stored,         // as it is, read from its file by the zip library: a picture deflate would not shrink
        LibraryDeflated,  // deflated by the zip library as it writes, too large to hold in memory
    };

    // Files larger than this are never held in memory whole.
    static constexpr std::uint64_t kHeldFileLimit = 64u << 20;
    // Entries made ahead of the one being written, at most, per worker; and the most bytes they
    // may hold together (an entry larger than that is made only when it is the next one).
    static constexpr std::size_t kEntriesAheadPerWorker = 4;
    static constexpr std::uint64_t kBytesAhead = 256u << 20;

    // The files of `entries` (folders are left to the caller); `resources`, when given, tells
    // which of them are the book's resources (a page is saved from its document, under its lock;
    // any other resource's lock is taken and given back, so that a holder elsewhere fails the
    // packing), and `workers` how many threads do the work (fewer than two: none, and the work
    // is done as each entry is wanted).
    FolderPacker(const std::vector<ArchiveEntry>& entries, const epubResourcesFolder* resources, unsigned workers);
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

    // For the zip library's source of a Made entry, in the order of the archive: waits for it,
    // asking `cancelled`; false when it failed or the packing was cancelled (see below).
    bool waitForMade(std::size_t index, const std::function<bool()>& cancelled);
    const DeflatedData& made(std::size_t index) const;
    std::time_t madeTime(std::size_t index) const;
    // The mode of the file the entry was made of (its type and permissions), as stat gives it.
    unsigned madeMode(std::size_t index) const;
    // The entry's data has been written: it is dropped, and makes room for the next.
    void written(std::size_t index);

    // After a wait gave false: whether a cancel stopped the packing, else the reason of the entry
    // that failed (epubCantWriteFile naming a page that cannot be saved, epubCantArchiveFolder,
    // epubCantGetResourceMutex).
    bool cancelled() const { return cancelled_; }
    std::exception_ptr failure() const { return failure_; }

    // Ends all work now: the threads are joined.
    void stop();

private:
    struct File;
    bool planFile(File& file, const std::function<bool()>& stopped);
    bool makeFile(File& file, const std::function<bool()>& stopped);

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
