// Reading back the archives that tests produce, with libzip.
#include "ZipEntries.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <memory>

namespace testsupport {

namespace {

// zip_discard lets go of the archive without writing anything back. unique_ptr skips the deleter
// for a null pointer, so a failed open needs no special care.
struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

// EXPECT_NE records a failure but does not leave the function, so a null Archive can come back and
// each caller has to test for it before use.
Archive openArchive(const std::string& path) {
    int error = 0;
    Archive archive(zip_open(path.c_str(), ZIP_RDONLY, &error));
    EXPECT_NE(archive, nullptr) << path << ": error " << error;
    return archive;
}

}  // namespace

std::vector<ArchiveEntry> readArchive(const std::string& path) {
    std::vector<ArchiveEntry> entries;
    const Archive archive = openArchive(path);
    if (!archive) return entries;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(i), 0, &st) != 0) {
            ADD_FAILURE() << path << ": cannot stat entry " << i;
            // The entries read so far are still returned, so a caller sees a shorter list beside
            // the recorded failure.
            break;
        }
        // st.name points into memory the archive owns, hence the copy into a std::string. The data
        // starts as st.size NUL bytes, which zip_fread overwrites in place.
        ArchiveEntry entry{st.name, st.comp_method, std::string(st.size, '\0'), st.mtime};
        // Folders and empty files are complete as they are, with no data to open.
        if (st.size > 0) {
            zip_file_t* file = zip_fopen_index(archive.get(), static_cast<zip_uint64_t>(i), 0);
            EXPECT_NE(file, nullptr) << path << ": " << st.name;
            if (file) {
                // zip_fread gives -1 on an error and a smaller count at an early end. Both fail
                // the test, yet the entry is kept, with NULs where no bytes arrived.
                EXPECT_EQ(zip_fread(file, entry.data.data(), st.size), static_cast<zip_int64_t>(st.size))
                    << path << ": " << st.name;
                zip_fclose(file);
            }
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<std::string> entryNames(const std::string& path) {
    std::vector<std::string> names;
    const Archive archive = openArchive(path);
    if (!archive) return names;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(archive.get(), static_cast<zip_uint64_t>(i), 0);
        // A name that cannot be had becomes an empty string, so that position i in the list still
        // means entry i.
        names.push_back(name ? name : "");
    }
    return names;
}

}  // namespace testsupport
