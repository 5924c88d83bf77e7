#pragma once
// Read-only access to the entries of a zip archive. The caller's file is never opened by the
// zip library: the reader works on a private copy in the temporary directory, which it removes
// again when the archive is closed or the reader is destroyed. Messages name the caller's file.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/CZipEntryStream.h"

struct zip;

class CZipReader {
public:
    // Tag for the constructor that makes the temporary copy without opening it yet.
    struct CopyOnly {};

    // Copies `path` and opens the copy. Raises CZipException when the copy fails ("Can't read
    // file"), when the copy is not a readable zip archive, or when it is one in which two
    // entries share their data (a damaged or hostile archive: each would inflate the same data).
    explicit CZipReader(const std::u16string& path);
    // Copies `path` only (raising CZipException when that fails); Open() follows. Lets a caller copy several archives before opening any.
    CZipReader(const std::u16string& path, CopyOnly);
    ~CZipReader();
    CZipReader(const CZipReader&) = delete;
    CZipReader& operator=(const CZipReader&) = delete;

    void Open();

    int EntryCount() const;                        // -1 when no archive is open
    std::string EntryName(int index) const;        // "" when out of range
    int FindEntry(const std::string& name) const;  // exact, case-sensitive; -1 when absent
    // The entry's uncompressed size; false when libzip cannot stat the entry.
    bool EntrySize(int index, std::uint64_t& size) const;
    // Replaces `bytes` with the entry's uncompressed content. False, with `bytes` unchanged,
    // when the entry cannot be opened or its data does not arrive whole and intact.
    bool ReadEntry(int index, std::vector<unsigned char>& bytes) const;
    // The entry for reading in pieces; check valid() on the result.
    std::unique_ptr<CZipEntryStream> OpenEntry(int index) const;
    void CloseArchive();

    // The size of the archive file, as it was when opened.
    std::uint64_t ArchiveBytes() const { return archiveBytes_; }
    // Full path of the temporary copy; empty once it has been removed.
    const std::u16string& CopyPath() const { return copy_.path; }
    // The archive as the caller named it.
    const std::u16string& SourcePath() const { return source_; }

private:
    struct TemporaryCopy {
        std::u16string path;
        explicit TemporaryCopy(const std::u16string& source);
        ~TemporaryCopy() { Remove(); }
        void Remove() noexcept;
    };
    struct ArchiveCloser {
        void operator()(zip* archive) const noexcept;
    };

    // Raises CZipException when two entries of the open archive share their data.
    void RefuseOverlappingEntries();

    std::u16string source_;
    // Declared in this order so that the archive is always closed before its copy is removed.
    TemporaryCopy copy_;
    std::unique_ptr<zip, ArchiveCloser> archive_;
    std::uint64_t archiveBytes_ = 0;
};
