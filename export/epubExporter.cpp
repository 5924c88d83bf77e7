// Writes a book's working folder as an EPUB file: package documents, pages, then the archive.
#include "export/epubExporter.h"

#include <chrono>
#include <cstring>
#include <ctime>
#include <optional>
#include <system_error>
#include <zip.h>

#include "book/epubBook.h"
#include "book/epubResourcesFolder.h"
#include "core/epubExceptions.h"
#include "export/ArchiveEntries.h"
#include "export/FolderPacker.h"
#include "export/MadeEntrySource.h"
#include "export/SavedPages.h"
#include "package/epubNCXmaker.h"
#include "package/epubNavMaker.h"
#include "package/epubOPFmaker.h"
#include "package/PageLinkRewriter.h"
#include "platform/FileMove.h"
#include "platform/Interruption.h"
#include "platform/ProcessUmask.h"
#include "platform/ScopedPath.h"
#include "platform/SourceDateEpoch.h"
#include "platform/Strings.h"
#include "platform/ThreadCount.h"
#include "core/TextFileWriter.h"

namespace epub {

namespace {

const char mimetypeText[] = "application/epub+zip";

const char containerText[] =
    "<?xml version=\"1.0\"?>\n"
    "<container version=\"1.0\"\n"
    " xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
    "    <rootfiles>\n"
    "        <rootfile full-path=\"OEBPS/content.opf\"\n"
    " media-type=\"application/oebps-package+xml\"/>\n"
    "   </rootfiles>\n"
    "</container>\n";

// The archive is written inside the working folder, which is the owner's only, so that no other
// user can take or block the names libzip writes it under (its own temporary file beside it).
// It does not exist yet while the folder is listed: libzip makes it only when the archive is
// closed. Whatever is still at the path when the export ends is removed.
constexpr char16_t kArchiveName[] = u"archive.epub";

// The archive being written. Left open it is discarded, so nothing is written for it.
class ZipArchive {
public:
    explicit ZipArchive(zip_t* archive) : archive_(archive) {}
    ~ZipArchive() {
        if (archive_) zip_discard(archive_);
    }
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;
    zip_t* get() const { return archive_; }
    explicit operator bool() const { return archive_ != nullptr; }

    // Writes the archive file. On failure the archive stays open for its error text.
    bool close() {
        if (zip_close(archive_) != 0) return false;
        archive_ = nullptr;
        return true;
    }
    void discard() {
        zip_discard(archive_);
        archive_ = nullptr;
    }
    std::u16string errorText() const { return platform::fromUtf8(zip_strerror(archive_)); }

private:
    zip_t* archive_;
};

// A data source not yet handed to the archive.
class ZipSource {
public:
    explicit ZipSource(zip_source_t* source) : source_(source) {}
    ~ZipSource() {
        if (source_) zip_source_free(source_);
    }
    ZipSource(const ZipSource&) = delete;
    ZipSource& operator=(const ZipSource&) = delete;
    zip_source_t* get() const { return source_; }
    explicit operator bool() const { return source_ != nullptr; }
    void release() { source_ = nullptr; }

private:
    zip_source_t* source_;
};

zip_source_t* fileSource(zip_t* archive, const std::u16string& path) {
    const std::string narrow = platform::toUtf8(path);
    if (narrow.empty()) return nullptr;
    return zip_source_file(archive, narrow.c_str(), 0, -1);
}

// Adds a file entry; the archive owns the source once this succeeds. -1 on failure.
zip_int64_t addFile(zip_t* archive, const std::string& name, ZipSource& source) {
    const zip_int64_t index = zip_file_add(archive, name.c_str(), source.get(), ZIP_FL_ENC_UTF_8);
    if (index >= 0) source.release();
    return index;
}

void throwIfCancelled(const CancelCheck& cancelled) {
    if (platform::interrupted() || (cancelled && cancelled())) throw epubCancel();
}

// A zip entry's time stamp as the archive stores it: local wall-clock fields, two-second steps,
// years 1980 to 2107.
struct DosTime {
    zip_uint16_t time;
    zip_uint16_t date;
};

constexpr int dosFirstYear = 1980;
constexpr int dosLastYear = 2107;
constexpr DosTime dosEarliest{0, (1 << 5) | 1};                                  // 1980-01-01 00:00:00
constexpr DosTime dosLatest{(23 << 11) | (59 << 5) | 29, (127 << 9) | (12 << 5) | 31};  // 2107-12-31 23:59:58

// The fields of `seconds` in UTC, not in the machine's zone, so that the same time stamp gives
// the same bytes everywhere. Times outside the format's range take its nearest end.
DosTime dosTime(std::time_t seconds) {
    std::tm utc{};
    if (!gmtime_r(&seconds, &utc)) return seconds < 0 ? dosEarliest : dosLatest;
    const int year = utc.tm_year + 1900;
    if (year < dosFirstYear) return dosEarliest;
    if (year > dosLastYear) return dosLatest;
    return {static_cast<zip_uint16_t>((utc.tm_hour << 11) | (utc.tm_min << 5) | (utc.tm_sec / 2)),
            static_cast<zip_uint16_t>(((year - dosFirstYear) << 9) | ((utc.tm_mon + 1) << 5) | utc.tm_mday)};
}

// The time every entry gets: SOURCE_DATE_EPOCH's when it is set, else none, and each entry
// keeps the time of its file (folders: of the export). A malformed value fails the export.
std::optional<DosTime> fixedEntryTime() {
    try {
        const auto seconds = platform::sourceDateEpoch();
        if (!seconds) return std::nullopt;
        return dosTime(*seconds);
    } catch (const std::system_error& e) {
        throw epubRuntimeException(platform::fromUtf8(e.what()));
    }
}

// The threads that make the entries: EPUB_THREADS, else one per processor. A malformed value
// fails the export.
unsigned workerCount() {
    try {
        return platform::threadCount();
    } catch (const std::system_error& e) {
        throw epubRuntimeException(platform::fromUtf8(e.what()));
    }
}

// Unix permissions for the entries of a reproducible book, in place of what the process's umask
// gave the files of the working folder: read for all, and search for folders.
constexpr zip_uint32_t fileAttributes = 0100644u << 16;
constexpr zip_uint32_t folderAttributes = 040755u << 16;

// The permissions the file entries of a book that is not reproducible get: those the umask gives
// a new file, as the files of the working folder would have had if they were not kept private.
// Under umask 0 they are the zip library's default, which it takes for "not set": the entries
// then keep the mode of their files, rw-------.
zip_uint32_t usualFileAttributes() {
    return (0100000u | (0666u & ~static_cast<zip_uint32_t>(platform::processUmask()))) << 16;
}

// Gives every file entry added so far the permissions `attributes`; false when the zip library
// refuses one.
bool setFileAttributes(zip_t* archive, zip_uint32_t attributes) {
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t index = 0; index < count; ++index) {
        const auto entry = static_cast<zip_uint64_t>(index);
        const char* name = zip_get_name(archive, entry, 0);
        if (!name) return false;
        if (*name && name[std::strlen(name) - 1] == '/') continue;
        if (zip_file_set_external_attributes(archive, entry, 0, ZIP_OPSYS_UNIX, attributes) != 0) return false;
    }
    return true;
}

// Gives every entry added so far, folders included, the same time stamp and fixed permissions;
// false when the zip library refuses one.
bool stampEntries(zip_t* archive, const DosTime& stamp) {
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t index = 0; index < count; ++index) {
        const auto entry = static_cast<zip_uint64_t>(index);
        const char* name = zip_get_name(archive, entry, 0);
        if (!name) return false;
        const bool folder = *name && name[std::strlen(name) - 1] == '/';
        if (zip_file_set_dostime(archive, entry, stamp.time, stamp.date, 0) != 0 ||
            zip_file_set_external_attributes(archive, entry, 0, ZIP_OPSYS_UNIX,
                                             folder ? folderAttributes : fileAttributes) != 0)
            return false;
    }
    return true;
}

// How often the host's event is looked at while zip_close writes: opening it costs a few system
// calls, and a tenth of a second is the most a cancel may wait.
constexpr std::chrono::milliseconds kEventPollInterval{10};

// Asked by libzip after every piece of data it writes or compresses in zip_close, so that a
// cancel stops the writing within one piece. A cancel once seen stays, and uses up the host's
// signal only once.
class CloseCancellation {
public:
    explicit CloseCancellation(const CancelCheck& check) : check_(check) {}

    bool requested() {
        if (cancelled_) return true;
        if (platform::interrupted()) return cancelled_ = true;
        const auto now = std::chrono::steady_clock::now();
        if (!check_ || now - lastPoll_ < kEventPollInterval) return false;
        lastPoll_ = now;
        return cancelled_ = check_();
    }
    bool cancelled() const { return cancelled_; }

    static int callback(zip_t*, void* state) {
        return static_cast<CloseCancellation*>(state)->requested() ? 1 : 0;
    }

private:
    const CancelCheck& check_;
    bool cancelled_ = false;
    std::chrono::steady_clock::time_point lastPoll_{};
};

}  // namespace

epubExporter::epubExporter(const std::u16string& targetPath, std::shared_ptr<epubBook> book,
                           CancelCheck cancelled)
    : targetPath_(targetPath), book_(std::move(book)), cancelled_(std::move(cancelled)) {}

epubExporter::~epubExporter() = default;

void epubExporter::exportBook() {
    // An interrupted process writes no book, also not for a book closed while it unwinds.
    if (platform::interrupted()) throw epubCancel();
    const std::u16string root = book_->workingFolderPath();
    // Each file is written beside its place and renamed there whole (writeTextFile).
    writeTextFile(root + u"/META-INF/container.xml", containerText);
    // The cover goes in with its page, before anything lists the pages.
    book_->placeCover();
    // Every page is in the book now, so the links between them can be made to lead there.
    PageLinkRewriter(book_->folder()).rewriteAll();
    // The NCX comes first: building it gives the headings of the pages their ids.
    epubNCXmaker ncx(book_, root + u"/OEBPS/toc.ncx");
    ncx.make();
    // The navigation document follows the same headings, which point into the pages' documents.
    if (book_->version() == EpubVersion::Epub3)
        epubNavMaker(book_, root + u"/OEBPS/" + epubNavMaker::kFileName, ncx.contents()).make();
    // The package declares what the saved pages hold, so they are saved first: on all the
    // workers, deflated into scratch files that the archive takes them from. One that cannot be
    // saved would go into the book as its placeholder; it fails the export.
    book_->readyPagesForSaving();
    const unsigned workers = workerCount();
    SavedPages pages(book_->folder(), workers);
    {
        CloseCancellation cancellation(cancelled_);
        pages.save([&cancellation] { return cancellation.requested(); });
    }
    epubOPFmaker(book_, root + u"/OEBPS/content.opf").make();
    packFolder(root, targetPath_, cancelled_, &book_->folder(), &pages, workers);
    book_->folder().removeFolder();
}

void packFolder(const std::u16string& workingFolder, const std::u16string& target,
                const CancelCheck& cancelled, const epubResourcesFolder* resources, const SavedPages* pages,
                std::optional<unsigned> givenWorkers) {
    const std::optional<DosTime> stamp = fixedEntryTime();
    const unsigned workers = givenWorkers ? *givenWorkers : workerCount();
    const std::u16string mimetypePath = workingFolder + u"/mimetype";
    writeTextFile(mimetypePath, mimetypeText);

    // The packer goes after the archive, whose sources wait on it and tell it what they wrote.
    std::optional<FolderPacker> packer;
    CloseCancellation cancellation(cancelled);
    const std::function<bool()> cancelledNow = [&cancellation] { return cancellation.requested(); };

    const platform::ScopedPath archivePath(workingFolder + u"/" + kArchiveName);
    int error = 0;
    // An archive left open is discarded on the way out: a failure or a cancel writes nothing.
    ZipArchive archive(zip_open(platform::toUtf8(archivePath.path()).c_str(), ZIP_CREATE, &error));
    if (!archive) throw epubCantWriteFile(target);

    {
        ZipSource source(fileSource(archive.get(), mimetypePath));
        const zip_int64_t index = source ? addFile(archive.get(), "mimetype", source) : -1;
        if (index < 0 ||
            zip_set_file_compression(archive.get(), static_cast<zip_uint64_t>(index), ZIP_CM_STORE,
                                     0) != 0)
            throw epubCantArchiveFolder(workingFolder);
    }

    ArchiveListing listing;
    try {
        // Asked about each entry: the host's event at most every kEventPollInterval.
        listing = listArchiveEntries(workingFolder, workingFolder.size() + 1, [&cancelledNow] {
            if (cancelledNow()) throw epubCancel();
        });
    } catch (const epubCancel&) {
        throw;
    } catch (const std::exception&) {
        throw epubCantArchiveFolder(workingFolder);
    }
    if (listing.outcome == ListingOutcome::NotAFolder) throw epubCantWriteFile(u"Can't create ZIP file");

    packer.emplace(listing.entries, resources, pages, workers);
    packer->plan(cancelledNow);
    for (std::size_t i = 0; i < listing.entries.size(); ++i) {
        const ArchiveEntry& entry = listing.entries[i];
        if (entry.folder) {
            // A folder entry has no data to compress; it is stored as zip tools store folders.
            if (zip_dir_add(archive.get(), entry.name.c_str(), ZIP_FL_ENC_UTF_8) < 0)
                throw epubCantArchiveFolder(workingFolder);
            continue;
        }
        const FolderPacker::Way way = packer->wayOf(i);
        const bool made = way == FolderPacker::Way::Made || way == FolderPacker::Way::Saved;
        ZipSource source(made ? madeEntrySource(archive.get(), *packer, i, cancelledNow) : fileSource(archive.get(), entry.path));
        const zip_int64_t index = source ? addFile(archive.get(), entry.name, source) : -1;
        const bool stored = way == FolderPacker::Way::Stored;
        if (index < 0 || zip_set_file_compression(archive.get(), static_cast<zip_uint64_t>(index),
                                                  stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, stored ? 0 : 9) != 0)
            throw epubCantArchiveFolder(workingFolder);
    }

    if (stamp ? !stampEntries(archive.get(), *stamp) : !setFileAttributes(archive.get(), usualFileAttributes()))
        throw epubCantArchiveFolder(workingFolder);

    throwIfCancelled(cancelled);
    zip_register_cancel_callback_with_state(archive.get(), &CloseCancellation::callback, nullptr, &cancellation);
    if (!archive.close()) {
        // An interrupted write fails with EINTR, not as cancelled; either way nothing is kept.
        if (cancellation.cancelled() || packer->cancelled() || platform::interrupted()) {
            archive.discard();
            throw epubCancel();
        }
        if (packer->failure()) {
            archive.discard();
            std::rethrow_exception(packer->failure());
        }
        throw epubCantArchiveFolder(target + u" " + archive.errorText());
    }
    packer->stop();
    throwIfCancelled(cancelled);
    if (!platform::moveReplacing(target, archivePath.path())) {
        if (platform::interrupted()) throw epubCancel();
        throw epubCantWriteFile(u"Can't copy temp file to " + target);
    }
}

}  // namespace epub
