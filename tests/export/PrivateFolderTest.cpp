// A book's working folder is its owner's alone while the book is open, whatever the umask: its
// folders 0700, its files 0600, the archive written inside it; the book that comes out has the
// permissions a new file of the umask has, as before.
#include <sys/stat.h>
#include <zip.h>

#include <boost/filesystem.hpp>

#include "ExportFixture.h"
#include "book/epubBook.h"
#include "book/epubResourcesFolder.h"
#include "export/epubExporter.h"
#include "platform/Strings.h"

namespace {

namespace fs = boost::filesystem;

class PrivateFolderTest : public exporttest::ExportTest {
protected:
    void TearDown() override {
        ::umask(savedMask_);
        ExportTest::TearDown();
    }
    // Every folder and file under `root` that is open to anyone but its owner, with its mode.
    // The archive being written has the mode the book will have; it is inside the working folder.
    static std::vector<std::string> opened(const std::string& root) {
        std::vector<std::string> found;
        for (fs::recursive_directory_iterator it(root), end; it != end; ++it) {
            struct stat status;
            if (it->path().filename().string().rfind(testsupport::kArchiveBeingWritten, 0) == 0 ||
                ::lstat(it->path().c_str(), &status) != 0)
                continue;
            const mode_t wanted = S_ISDIR(status.st_mode) ? 0700 : 0600;
            if ((status.st_mode & 07777) != wanted)
                found.push_back(it->path().string() + " " + std::to_string(status.st_mode & 07777));
        }
        return found;
    }
    // The Unix permissions the archive gives its entry `name`.
    static mode_t entryMode(const std::string& book, const char* name) {
        int error = 0;
        zip_t* archive = zip_open(book.c_str(), ZIP_RDONLY, &error);
        if (!archive) return 0;
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        const zip_int64_t index = zip_name_locate(archive, name, 0);
        if (index >= 0) zip_file_get_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, &system, &attributes);
        zip_discard(archive);
        return static_cast<mode_t>((attributes >> 16) & 07777);
    }

    const mode_t savedMask_ = ::umask(0);
};

TEST_F(PrivateFolderTest, NothingOfAnOpenBookIsOpenToOthers) {
    for (const mode_t mask : {0000, 0022, 0077}) {
        SCOPED_TRACE(mask);
        ::umask(mask);
        auto book = exporttest::makeSampleBook();
        exporttest::addLargeImage(*book, workDir(), 4 << 20);
        const std::string root = platform::toUtf8(book->workingFolderPath());
        EXPECT_EQ(opened(tempDir()), std::vector<std::string>{});

        // While the archive is written: only the working folder in the temporary directory,
        // the archive's file inside it, and nothing in it open to others.
        std::vector<std::string> whileWriting, topLevel, seen;
        const epub::CancelCheck look = [&] {
            if (seen.empty() && !(seen = testsupport::archivesBeingWritten(tempDir())).empty()) {
                whileWriting = opened(tempDir());
                topLevel = testsupport::namesIn(tempDir());
            }
            return false;
        };
        const std::string target = workDir() + "/book" + std::to_string(mask) + ".epub";
        epub::epubExporter(platform::fromUtf8(target), book, look).exportBook();
        ASSERT_EQ(seen.size(), 1u) << "the archive was never seen being written";
        EXPECT_EQ(seen[0].substr(0, seen[0].find('/')), fs::path(root).filename().string());
        EXPECT_EQ(topLevel, std::vector<std::string>{fs::path(root).filename().string()});
        EXPECT_EQ(whileWriting, std::vector<std::string>{});

        // The book and its entries have the permissions of a new file under the umask; where
        // those are the zip library's own default (umask 0), the library gives the entries the
        // mode of their files.
        struct stat status;
        ASSERT_EQ(::stat(target.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0666 & ~mask);
        const mode_t entries = mask == 0 ? 0600 : 0666 & ~mask;
        EXPECT_EQ(entryMode(target, "OEBPS/content.opf"), entries);
        EXPECT_EQ(entryMode(target, "OEBPS/Images/secimage.jpg"), entries);
        book.reset();
        EXPECT_TRUE(tempEntries().empty());
    }
}

}  // namespace
