#pragma once
// The part of a zip file each entry occupies, read from the central directory and the local
// headers, so that entries sharing their data can be told apart from sound ones.
#include <cstdint>
#include <string>
#include <vector>

namespace epub {

struct ZipEntryRange {
    std::string name;                 // as the central directory stores it
    std::uint64_t compressedSize = 0;
    std::uint64_t begin = 0;          // offset of the local header
    std::uint64_t end = 0;            // one past the entry's compressed data
};

// The entries of the archive at `path`, in central-directory order. False when the end record,
// the directory or a local header cannot be read or lies outside the file.
bool readEntryRanges(const std::string& path, std::vector<ZipEntryRange>& ranges);

// The indices of two entries whose ranges overlap, or false when no two do.
bool findOverlap(const std::vector<ZipEntryRange>& ranges, std::size_t& first, std::size_t& second);

}  // namespace epub
