// Read-only access to the entries of a zip archive. The caller's file is never opened by the
#include "tools/CZipReader.h"

#include <zip.h>

#include <algorithm>
#include <boost/filesystem.hpp>

#include "platform/FileCopy.h"
#include "platform/Interruption.h"
#include "platform/Strings.h"
#include "platform/TempPath.h"
#include "tools/CZipException.h"

namespace fs = boost::filesystem;

namespace {

// Entries are read in pieces of this size, so that memory follows the data that really
// arrives and not the size an archive claims; only up to kReserveLimit is set aside up front.
constexpr std::size_t kReadChunk = 1 << 20;
constexpr std::uint64_t kReserveLimit = 64 << 20;

struct FileCloser {
    void operator()(zip_file_t* file) const noexcept { zip_fclose(file); }
};

[[noreturn]] void raiseCopyError(const std::string& source, const std::string& target, int error) {
    throw fs::filesystem_error("Can't copy the archive", fs::path(source), fs::path(target),
                               boost::system::error_code(error, boost::system::system_category()));
}

// Copies `source` onto `target` (created or truncated, readable by the owner only). The copy is
// read once and removed again, so unlike fs::copy_file it is not flushed to the disk, which
// would take longer than the whole comparison.
void copyArchive(const std::string& source, const std::string& target) {
    const int error = platform::copyFile(source, target, 0600);
    if (error != 0) raiseCopyError(source, target, error);
}

}  // namespace

CZipReader::TemporaryCopy::TemporaryCopy(const std::u16string& source)
    : path(platform::uniqueTempPath(u"%%%%-%%%%-%%%%-%%%%")) {
    try {
        copyArchive(platform::toUtf8(source), platform::toUtf8(path));
    } catch (...) {
        // A copy that failed half-way (full disk) must not stay behind.
        Remove();
        throw;
    }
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

CZipReader::CZipReader(const std::u16string& path, CopyOnly) : copy_(path) {}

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
        const std::string message = "Can't open zip file " + copyPath;
        CloseArchive();
        throw CZipException(message.c_str());
    }
    archive_.reset(archive);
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
    if (!archive_ || index < 0) return false;
    std::unique_ptr<zip_file_t, FileCloser> file(
        zip_fopen_index(archive_.get(), static_cast<zip_uint64_t>(index), 0));
    if (!file) return false;
    std::uint64_t size = 0;
    if (!EntrySize(index, size)) return false;

    std::vector<unsigned char> content;
    content.reserve(static_cast<std::size_t>(std::min(size, kReserveLimit)));
    std::uint64_t filled = 0;
    while (filled < size) {
        if (platform::interrupted()) return false;
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(size - filled, kReadChunk));
        content.resize(static_cast<std::size_t>(filled) + want);
        const zip_int64_t got = zip_fread(file.get(), content.data() + filled, want);
        if (got <= 0) return false;  // truncated or damaged data
        filled += static_cast<std::uint64_t>(got);
    }
    // The end of the data is where libzip checks the CRC and that no more data follows.
    unsigned char extra;
    if (zip_fread(file.get(), &extra, 1) != 0) return false;
    bytes.swap(content);
    return true;
}

void CZipReader::CloseArchive() {
    archive_.reset();
    copy_.Remove();
}
