#pragma once
// One zip entry read in pieces: the memory it takes is the caller's buffer, whatever the entry's
// size, and no more data is handed out than the entry declares.
#include <cstddef>
#include <cstdint>
#include <memory>

struct zip;
struct zip_file;

class CZipEntryStream {
public:
    // Opens entry `index` of `archive`; valid() is false when libzip cannot open or stat it.
    CZipEntryStream(zip* archive, int index);
    ~CZipEntryStream();
    CZipEntryStream(const CZipEntryStream&) = delete;
    CZipEntryStream& operator=(const CZipEntryStream&) = delete;

    bool valid() const { return file_ != nullptr; }
    std::uint64_t size() const { return size_; }  // the declared uncompressed size
    // Fills up to `capacity` bytes; `got` is 0 at the end of the data. False when the data is
    // damaged, ends early or goes on past the declared size.
    bool Read(unsigned char* buffer, std::size_t capacity, std::size_t& got);

private:
    struct FileCloser {
        void operator()(zip_file* file) const noexcept;
    };
    std::unique_ptr<zip_file, FileCloser> file_;
    std::uint64_t size_ = 0;
    std::uint64_t delivered_ = 0;
};
