// Reading one zip entry in pieces, with the checks libzip makes at the end of the data.
#include "tools/CZipEntryStream.h"

#include <zip.h>

#include <algorithm>

void CZipEntryStream::FileCloser::operator()(zip_file* file) const noexcept { zip_fclose(file); }

CZipEntryStream::CZipEntryStream(zip* archive, int index) {
    if (!archive || index < 0) return;
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &stat) != 0 ||
        !(stat.valid & ZIP_STAT_SIZE))
        return;
    size_ = stat.size;
    file_.reset(zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0));
}

CZipEntryStream::~CZipEntryStream() = default;

bool CZipEntryStream::Read(unsigned char* buffer, std::size_t capacity, std::size_t& got) {
    got = 0;
    if (!file_) return false;
    if (delivered_ == size_) {
        // The end of the data is where libzip checks the CRC and that no more data follows.
        unsigned char extra;
        return zip_fread(file_.get(), &extra, 1) == 0;
    }
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(size_ - delivered_, capacity));
    if (want == 0) return true;
    const zip_int64_t n = zip_fread(file_.get(), buffer, want);
    if (n <= 0) return false;  // truncated or damaged data
    got = static_cast<std::size_t>(n);
    delivered_ += got;
    return true;
}
