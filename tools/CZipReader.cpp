// Read-only access to the entries of a zip archive. The caller's file is never opened by the
#include "tools/CZipReader.h"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <boost/filesystem.hpp>

#include "platform/FileCopy.h"
#include "platform/Interruption.h"
#include "platform/Strings.h"
#include "platform/TempPath.h"
#include "tools/CZipException.h"
#include "tools/ZipEntryRanges.h"

namespace fs = boost::filesystem;

namespace {

// Entries are read in pieces of this size, so that memory follows the data that really
// arrives and not the size an archive claims; only up to kReserveLimit is set aside up front.
constexpr std::size_t kReadChunk = 1 << 20;
constexpr std::uint64_t kReserveLimit = 64 << 20;

// A copy that fails names the caller's file: the temporary copy means nothing to the caller.
[[noreturn]] void raiseCopyError(const std::string& source, int error) {
    const std::string reason = error == EINVAL ? "not a regular file" : std::strerror(error);
    throw CZipException(("Can't read file " + source + ": " + reason).c_str());
}

// Random names that are taken already are tried again this often.
constexpr int kNameAttempts = 16;

}  // namespace

// The copy is a new file of the owner's only, under a name no one else had: a file or link put
// there by another user is never written through. It is read once and removed again, so unlike
// fs::copy_file it is not flushed to the disk, which would take longer than the whole
// comparison; a sparse book's holes stay holes. A copy that fails half-way (full disk) removes
// what it wrote.
CZipReader::TemporaryCopy::TemporaryCopy(const std::u16string& source) {
    const std::string from = platform::toUtf8(source);
    int error = EEXIST;
    for (int attempt = 0; attempt < kNameAttempts && error == EEXIST; ++attempt) {
        const std::u16string candidate = platform::uniqueTempPath(u"%%%%-%%%%-%%%%-%%%%");
        error = platform::copyFile(from, platform::toUtf8(candidate));
        if (error == 0) path = candidate;
    }
    if (error != 0) raiseCopyError(from, error);
}

void CZipReader::TemporaryCopy::Remove() noexcept {
    if (path.empty()) return;
    boost::system::error_code ignored;
    fs::remove(fs::path(platform::toUtf8(path)), ignored);
    path.clear();
}

void CZipReader::ArchiveCloser::operator()(zip* archive) const noexcept {
    // Nothing was changed, so zip_close only frees; should it still fail, discard the handle.
    if (zip_close(archive) != 0) zip_discard(archive);
}

CZipReader::CZipReader(const std::u16string& path, CopyOnly) : source_(path), copy_(path) {}

CZipReader::CZipReader(const std::u16string& path) : CZipReader(path, CopyOnly{}) {
    Open();
}

CZipReader::~CZipReader() = default;

void CZipReader::Open() {
    const std::string copyPath = platform::toUtf8(copy_.path);
    int error = 0;
    zip* archive = zip_open(copyPath.c_str(), 0, &error);
    if (!archive || error != 0) {
        if (archive) zip_discard(archive);
        const std::string message = "Can't open zip file " + platform::toUtf8(source_);
        CloseArchive();
        throw CZipException(message.c_str());
    }
    archive_.reset(archive);
    boost::system::error_code ignored;
    archiveBytes_ = fs::file_size(fs::path(copyPath), ignored);
    if (ignored) archiveBytes_ = 0;
    try {
        RefuseOverlappingEntries();
    } catch (...) {
        CloseArchive();
        throw;
    }
}

void CZipReader::RefuseOverlappingEntries() {
    const std::string prefix = "Can't open zip file " + platform::toUtf8(source_) + ": ";
    std::vector<epub::ZipEntryRange> ranges;
    bool agrees = epub::readEntryRanges(platform::toUtf8(copy_.path), ranges) &&
                  ranges.size() == static_cast<std::size_t>(EntryCount());
    // The ranges must describe the entries libzip reads, or they prove nothing.
    for (std::size_t i = 0; agrees && i < ranges.size(); ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const char* name = zip_get_name(archive_.get(), index, ZIP_FL_ENC_RAW);
        zip_stat_t stat;
        zip_stat_init(&stat);
        agrees = name && ranges[i].name == name &&
                 zip_stat_index(archive_.get(), index, 0, &stat) == 0 &&
                 (stat.valid & ZIP_STAT_COMP_SIZE) && stat.comp_size == ranges[i].compressedSize;
    }
    if (!agrees) throw CZipException((prefix + "its directory is damaged").c_str());
    std::size_t first = 0;
    std::size_t second = 0;
    if (epub::findOverlap(ranges, first, second))
        throw CZipException((prefix + "damaged archive, the entries " + ranges[first].name +
                             " and " + ranges[second].name + " share their data")
                                .c_str());
}

int CZipReader::EntryCount() const {
    return archive_ ? zip_get_num_files(archive_.get()) : -1;
}

std::string CZipReader::EntryName(int index) const {
    if (index < 0 || index >= EntryCount()) return {};
    const char* name = zip_get_name(archive_.get(), static_cast<zip_uint64_t>(index), 0);
    return name ? name : std::string();
}

int CZipReader::FindEntry(const std::string& name) const {
    if (!archive_) return -1;
    return static_cast<int>(zip_name_locate(archive_.get(), name.c_str(), 0));
}

bool CZipReader::EntrySize(int index, std::uint64_t& size) const {
    if (!archive_ || index < 0) return false;
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive_.get(), static_cast<zip_uint64_t>(index), 0, &stat) != 0 ||
        !(stat.valid & ZIP_STAT_SIZE))
        return false;
    size = stat.size;
    return true;
}

bool CZipReader::ReadEntry(int index, std::vector<unsigned char>& bytes) const {
    const auto entry = OpenEntry(index);
    if (!entry->valid()) return false;
    std::vector<unsigned char> content;
    content.reserve(static_cast<std::size_t>(std::min(entry->size(), kReserveLimit)));
    for (;;) {
        if (platform::interrupted()) return false;
        const std::size_t filled = content.size();
        // What is still declared, and at least one byte, so that the end is read and checked.
        const std::uint64_t left = entry->size() > filled ? entry->size() - filled : 1;
        const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(left, kReadChunk));
        content.resize(filled + piece);
        std::size_t got = 0;
        if (!entry->Read(content.data() + filled, piece, got)) return false;
        content.resize(filled + got);
        if (got == 0) break;
    }
    bytes.swap(content);
    return true;
}

std::unique_ptr<CZipEntryStream> CZipReader::OpenEntry(int index) const {
    return std::make_unique<CZipEntryStream>(archive_.get(), index);
}

void CZipReader::CloseArchive() {
    archive_.reset();
    copy_.Remove();
}
