// Reads the zip structures that libzip does not expose: local header offsets and data spans.
#include "tools/ZipEntryRanges.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <numeric>

#include "platform/FileDescriptor.h"

namespace epub {

namespace {

// Works out which bytes of a zip file each entry takes up, and whether two entries share some. The
// end record is searched for from the back of the file and leads to the central directory, whose
// records are each combined with the local header they point to. All bytes come through Reader,
// which refuses spans outside the file. The overlap search works on the collected ranges alone and
// answers with positions in that vector.
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kDirectorySignature = 0x02014b50;
constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kZip64LocatorSize = 20;
constexpr std::size_t kZip64EndSize = 56;
constexpr std::size_t kDirectoryHeaderSize = 46;
constexpr std::size_t kLocalHeaderSize = 30;
// The end record is followed by a comment of at most 65535 bytes.
constexpr std::size_t kEndSearch = kEndSize + 0xFFFF;
constexpr std::uint16_t kZip64ExtraId = 0x0001;

// Little-endian: the loop starts at the last byte, so the bytes 50 4b give 0x4b50. At most 8 bytes
// fit the result, and the caller must have made sure they are there.
std::uint64_t le(const unsigned char* p, int bytes) {
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | p[i];
    return value;
}

class Reader {
public:
    // With O_NONBLOCK, opening a FIFO doesn't wait for a writer. Anything but a regular file keeps
    // size 0, in which no end record can be found.
    explicit Reader(const std::string& path)
        : file_(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {
        struct stat status;
        if (file_.valid() && ::fstat(file_.get(), &status) == 0 && S_ISREG(status.st_mode))
            size_ = static_cast<std::uint64_t>(status.st_size);
    }
    std::uint64_t size() const { return size_; }
    // Exactly `count` bytes at `offset`, or false.
    bool read(std::uint64_t offset, std::size_t count, std::vector<unsigned char>& bytes) const {
        // Compares by subtraction, since offset + count could wrap around for an offset taken from
        // the file.
        if (offset > size_ || count > size_ - offset) return false;
        bytes.resize(count);
        std::size_t done = 0;
        while (done < count) {
            const ssize_t n = ::pread(file_.get(), bytes.data() + done, count - done,
                                      static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR) continue;
            // Zero means that the file now ends before the size recorded at opening; without this
            // check the loop would not finish.
            if (n <= 0) return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

private:
    platform::FileDescriptor file_;
    std::uint64_t size_ = 0;
};

struct Directory {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint64_t entries = 0;
};

// The zip64 end record named by the locator just before the end record at `end`.
bool readZip64Directory(const Reader& file, std::uint64_t end, Directory& directory) {
    std::vector<unsigned char> bytes;
    // The first test keeps the subtraction after it from going below zero when the end record lies
    // near the start of the file.
    if (end < kZip64LocatorSize || !file.read(end - kZip64LocatorSize, kZip64LocatorSize, bytes) ||
        le(bytes.data(), 4) != kZip64LocatorSignature)
        return false;
    const std::uint64_t recordOffset = le(bytes.data() + 8, 8);
    if (!file.read(recordOffset, kZip64EndSize, bytes) || le(bytes.data(), 4) != kZip64EndSignature)
        return false;
    directory.entries = le(bytes.data() + 32, 8);
    directory.size = le(bytes.data() + 40, 8);
    directory.offset = le(bytes.data() + 48, 8);
    return true;
}

// The last end record of the file whose directory lies before it.
bool findDirectory(const Reader& file, Directory& directory) {
    const std::uint64_t searched = std::min<std::uint64_t>(file.size(), kEndSearch);
    std::vector<unsigned char> tail;
    if (searched < kEndSize || !file.read(file.size() - searched, searched, tail)) return false;
    // The decrement happens before the body, so the first position tried is the last one where a
    // whole record fits, and the final one is 0. A tail of 100 bytes starts at 79 and tries 78
    // down to 0.
    for (std::size_t at = tail.size() - kEndSize + 1; at-- > 0;) {
        const unsigned char* p = tail.data() + at;
        if (le(p, 4) != kEndSignature) continue;
        const std::uint64_t end = file.size() - searched + at;
        Directory found{le(p + 16, 4), le(p + 12, 4), le(p + 10, 2)};
        // One field of all ones is enough to call for the zip64 record, which then supplies all
        // three values.
        if (found.offset == 0xFFFFFFFF || found.size == 0xFFFFFFFF || found.entries == 0xFFFF)
            if (!readZip64Directory(file, end, found)) continue;
        // The signature bytes can also turn up inside a comment. A candidate whose directory
        // doesn't fit before it is passed over, and the search goes on towards the front.
        if (found.offset > end || found.size > end - found.offset) continue;
        directory = found;
        return true;
    }
    return false;
}

// Replaces the 32-bit fields that are all ones by their zip64 extra field values, in the
// order the format gives them.
void applyZip64Extra(const unsigned char* extra, std::size_t length, std::uint64_t& uncompressed,
                     std::uint64_t& compressed, std::uint64_t& offset) {
    std::size_t at = 0;
    while (at + 4 <= length) {
        const std::uint16_t id = static_cast<std::uint16_t>(le(extra + at, 2));
        const std::size_t size = static_cast<std::size_t>(le(extra + at + 2, 2));
        const unsigned char* field = extra + at + 4;
        if (at + 4 + size > length) return;
        if (id == kZip64ExtraId) {
            std::size_t used = 0;
            for (std::uint64_t* value : {&uncompressed, &compressed, &offset}) {
                // Only fields that are all ones have a value stored here, so the others take no
                // space. With a compressed size of 500 and the other two all ones, the first 8
                // bytes are the uncompressed size and the next 8 the offset.
                if (*value != 0xFFFFFFFF) continue;
                if (used + 8 > size) return;
                *value = le(field + used, 8);
                used += 8;
            }
            return;
        }
        at += 4 + size;
    }
}

}  // namespace

bool readEntryRanges(const std::string& path, std::vector<ZipEntryRange>& ranges) {
    ranges.clear();
    const Reader file(path);
    Directory directory;
    if (!findDirectory(file, directory)) return false;
    std::vector<unsigned char> records;
    // The size is no larger than the file, because findDirectory accepted only a directory that
    // ends before its end record.
    if (!file.read(directory.offset, static_cast<std::size_t>(directory.size), records)) return false;

    std::vector<unsigned char> local;
    std::size_t at = 0;
    while (at + kDirectoryHeaderSize <= records.size()) {
        const unsigned char* p = records.data() + at;
        // Stopping here is not yet a failure: the count compared at the end decides whether
        // records are lacking.
        if (le(p, 4) != kDirectorySignature) break;
        const std::size_t nameLength = static_cast<std::size_t>(le(p + 28, 2));
        const std::size_t extraLength = static_cast<std::size_t>(le(p + 30, 2));
        const std::size_t commentLength = static_cast<std::size_t>(le(p + 32, 2));
        const std::size_t recordSize = kDirectoryHeaderSize + nameLength + extraLength + commentLength;
        if (at + recordSize > records.size()) return false;
        ZipEntryRange range;
        range.name.assign(reinterpret_cast<const char*>(p + kDirectoryHeaderSize), nameLength);
        // Not part of the result, but needed below: whether it is all ones decides where the other
        // values stand in the zip64 field.
        std::uint64_t uncompressed = le(p + 24, 4);
        range.compressedSize = le(p + 20, 4);
        range.begin = le(p + 42, 4);
        applyZip64Extra(p + kDirectoryHeaderSize + nameLength, extraLength, uncompressed,
                        range.compressedSize, range.begin);
        if (!file.read(range.begin, kLocalHeaderSize, local) || le(local.data(), 4) != kLocalSignature)
            return false;
        // The lengths come from the local header, as its extra field may differ in length from the
        // directory's. An entry at 100 with an 8-byte name, no extra field and 500 compressed
        // bytes has its data at 138 and ends at 638.
        const std::uint64_t dataStart =
            range.begin + kLocalHeaderSize + le(local.data() + 26, 2) + le(local.data() + 28, 2);
        if (dataStart > file.size() || range.compressedSize > file.size() - dataStart) return false;
        range.end = dataStart + range.compressedSize;
        ranges.push_back(std::move(range));
        at += recordSize;
    }
    // On false, `ranges` may still hold the entries read up to that point.
    return ranges.size() == directory.entries;
}

bool findOverlap(const std::vector<ZipEntryRange>& ranges, std::size_t& first, std::size_t& second) {
    std::vector<std::size_t> order(ranges.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // The ranges stay where they are and only their indices are sorted, so the result can refer to
    // the caller's order.
    std::stable_sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return ranges[a].begin < ranges[b].begin; });
    // After sorting by start, an overlap always shows between an entry and the one reaching
    // furthest among those before it.
    std::size_t furthest = 0;
    for (std::size_t i = 1; i < order.size(); ++i) {
        // `end` is one past the data, so ranges that merely touch don't overlap. For 0-100,
        // 100-250 and 200-300 the second passes, then the third begins before 250, which gives
        // first = 1 and second = 2.
        if (ranges[order[i]].begin < ranges[order[furthest]].end) {
            first = std::min(order[furthest], order[i]);
            second = std::max(order[furthest], order[i]);
            return true;
        }
        if (ranges[order[i]].end > ranges[order[furthest]].end) furthest = i;
    }
    // Reached for no ranges or a single one too; `first` and `second` are then left unchanged.
    return false;
}

}  // namespace epub
