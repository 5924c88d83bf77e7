#include <boost/filesystem.hpp>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include "ExportFixture.h"
#include "core/epubExceptions.h"
#include "export/epubExporter.h"
#include "platform/Strings.h"
#include "support/Throws.h"

namespace fs = boost::filesystem;
using exporttest::ArchiveEntry;
using exporttest::ExportTest;
using testsupport::exists;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

std::u16string wide(const std::string& s) { return platform::fromUtf8(s); }

const char containerBytes[] =
    "<?xml version=\"1.0\"?>\r\n"
    "<container version=\"1.0\"\r\n"
    " xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\r\n"
    "    <rootfiles>\r\n"
    "        <rootfile full-path=\"OEBPS/content.opf\"\r\n"
    " media-type=\"application/oebps-package+xml\"/>\r\n"
    "   </rootfiles>\r\n"
    "</container>\r\n";

// Runs the export; the message of an epub runtime error, or "" on success.
template <typename Error>
std::string exportExpecting(const std::shared_ptr<epub::epubBook>& book, const std::string& target) {
    epub::epubExporter exporter(wide(target), book);
    try {
        exporter.exportBook();
    } catch (const Error& e) {
        return platform::toUtf8(e.message());
    }
    ADD_FAILURE() << "export to " << target << " did not fail as expected";
    return {};
}

class ExporterTest : public ExportTest {};

TEST_F(ExporterTest, ArchiveLayoutOfTwoPageBookWithImage) {
    auto book = exporttest::makeSampleBook();
    const auto identifiers = exporttest::resourceIdentifiers(*book);
    const std::string workingFolder = platform::toUtf8(book->workingFolderPath());
    const std::string target = workDir() + "/book.epub";

    epub::epubExporter(wide(target), book).exportBook();

    const auto entries = exporttest::readArchive(target);
    const std::vector<std::string> expectedNames = {
        "mimetype",           "META-INF/",         "META-INF/container.xml",
        "OEBPS/",             "OEBPS/content.opf", "OEBPS/Images/",
        "OEBPS/Images/secimage.jpg", "OEBPS/Text/",
        "OEBPS/Text/Part.xhtml", "OEBPS/Text/Part00002.xhtml", "OEBPS/toc.ncx"};
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.name);
    EXPECT_EQ(names, expectedNames);

    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0].method, ZIP_CM_STORE);
    EXPECT_EQ(entries[0].data, "application/epub+zip");
    for (size_t i = 1; i < entries.size(); ++i) {
        SCOPED_TRACE(entries[i].name);
        EXPECT_EQ(entries[i].name.find('\\'), std::string::npos);
        if (entries[i].name.back() != '/') {
            EXPECT_EQ(entries[i].method, ZIP_CM_DEFLATE);
        } else {
            EXPECT_TRUE(entries[i].data.empty());
            EXPECT_EQ(entries[i].method, ZIP_CM_STORE);
        }
    }
    EXPECT_EQ(entries[2].data, containerBytes);
    EXPECT_EQ(entries[2].data.size(), 252u);
    EXPECT_EQ(entries[6].data, readFile(exporttest::fixture("small.jpg")));
    EXPECT_NE(entries[4].data.find("Test Book"), std::string::npos);
    EXPECT_NE(entries[10].data.find("Chapter Two"), std::string::npos);

    // Readers find the media type by its fixed place: the first local header, no extra field.
    const std::string raw = readFile(target);
    ASSERT_GT(raw.size(), 58u);
    EXPECT_EQ(raw.substr(0, 4), std::string("PK\3\4", 4));
    EXPECT_EQ(raw.substr(30, 28), "mimetypeapplication/epub+zip");

    EXPECT_FALSE(exists(workingFolder));
    book.reset();
    expectNothingLeft(identifiers);
}

// The replaced book keeps the permissions of the file it replaces (one kept private stays
// private); a new one gets the usual ones, those of the process's umask.
TEST_F(ExporterTest, ExistingTargetIsReplaced) {
    const std::string target = workDir() + "/book.epub";
    const mode_t umask = ::umask(0);
    ::umask(umask);
    struct Case {
        const char* label;
        bool existed;
        mode_t mode;  // of the previous file
        mode_t expected;
    };
    const Case cases[] = {
        {"private target", true, 0600, 0600},
        {"shared target", true, 0664, 0664},
        {"new target", false, 0, 0666 & ~umask},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        boost::filesystem::remove(target);
        if (c.existed) {
            writeFile(target, std::string(100000, 'p'));
            ASSERT_EQ(::chmod(target.c_str(), c.mode), 0);
        }
        auto book = exporttest::makeSampleBook();
        const auto identifiers = exporttest::resourceIdentifiers(*book);

        epub::epubExporter(wide(target), book).exportBook();

        const auto entries = exporttest::readArchive(target);
        ASSERT_EQ(entries.size(), 11u);
        EXPECT_EQ(entries[0].data, "application/epub+zip");
        struct stat info;
        ASSERT_EQ(::stat(target.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, c.expected);
        book.reset();
        expectNothingLeft(identifiers);
    }
}

// Targets the archive cannot be moved onto: the error names the move, nothing is left in the
// temporary directory once the book is gone, and whatever was at the target stays as it was.
TEST_F(ExporterTest, TargetThatCannotBeWritten) {
    struct Case {
        const char* label;
        std::string target;
        std::string keptFile;  // a file that must keep its content
    };
    writeFile(workDir() + "/plain", "not a folder");
    writeFile(workDir() + "/book.epub/previous", "previous book");
    const Case cases[] = {
        {"missing folder", workDir() + "/missing/book.epub", ""},
        {"folder is a file", workDir() + "/plain/book.epub", workDir() + "/plain"},
        {"target is a folder", workDir() + "/book.epub", workDir() + "/book.epub/previous"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string kept = c.keptFile.empty() ? "" : readFile(c.keptFile);
        auto book = exporttest::makeSampleBook();
        const auto identifiers = exporttest::resourceIdentifiers(*book);

        EXPECT_EQ(exportExpecting<epub::epubCantWriteFile>(book, c.target), "Can't copy temp file to " + c.target);

        if (!c.keptFile.empty()) {
            EXPECT_EQ(readFile(c.keptFile), kept);
        }
        EXPECT_TRUE(exists(platform::toUtf8(book->workingFolderPath())));
        book.reset();
        expectNothingLeft(identifiers);
    }
    EXPECT_FALSE(exists(workDir() + "/missing"));
}

// Makes `folder` refuse writes for the rest of this process: by its permissions for an ordinary
// user, by a read-only bind mount in a mount namespace of its own for root, whom permissions do
// not stop. False when neither can be had here.
bool makeReadOnly(const std::string& folder) {
    if (::geteuid() != 0) return ::chmod(folder.c_str(), 0555) == 0;
    return ::unshare(CLONE_NEWNS) == 0 &&
           ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
           ::mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

TEST_F(ExporterTest, ReadOnlyFolderKeepsPreviousTarget) {
    const std::string folder = workDir() + "/locked";
    const std::string target = folder + "/book.epub";
    writeFile(target, "previous book");

    // The export runs in a child, so that the read-only mount never reaches other tests.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!makeReadOnly(folder)) ::_exit(77);
        int code = 1;
        {
            auto book = exporttest::makeSampleBook();
            epub::epubExporter exporter(wide(target), book);
            try {
                exporter.exportBook();
            } catch (const epub::epubCantWriteFile& e) {
                code = platform::toUtf8(e.message()) == "Can't copy temp file to " + target ? 0 : 2;
            } catch (...) {
            }
        }
        ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::chmod(folder.c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "the folder cannot be made read-only here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the export did not fail as it should, 2: wrong message";
    EXPECT_EQ(readFile(target), "previous book");
    EXPECT_EQ(tempEntries(), std::vector<std::string>{});
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1)
        << "a temporary file stayed beside the target";
}

TEST_F(ExporterTest, PackFolderErrors) {
    // A working folder that is gone cannot take the mimetype file.
    const std::string missing = workDir() + "/gone";
    try {
        epub::packFolder(wide(missing), wide(workDir() + "/book.epub"));
        ADD_FAILURE() << "packing a missing folder succeeded";
    } catch (const epub::epubCantWriteFile& e) {
        EXPECT_EQ(platform::toUtf8(e.message()), missing + "/mimetype");
    }
    EXPECT_FALSE(exists(workDir() + "/book.epub"));
    EXPECT_EQ(tempEntries(), std::vector<std::string>{});

    int error = 0;
    zip_t* archive = zip_open((workDir() + "/scratch.zip").c_str(), ZIP_CREATE, &error);
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(epub::archiveFolder(wide(missing), archive, missing.size() + 1).outcome,
              epub::ArchiveOutcome::NotAFolder);
    writeFile(workDir() + "/file", "x");
    EXPECT_EQ(epub::archiveFolder(wide(workDir() + "/file"), archive, workDir().size() + 1).outcome,
              epub::ArchiveOutcome::NotAFolder);
    zip_discard(archive);
}

// A file that goes from the working folder while it is being zipped fails the packing, naming
// it; it is no cancel, and the book does not go out without it.
TEST_F(ExporterTest, AFileGoneWhileZippingFailsNamingIt) {
    const std::string folder = workDir() + "/W";
    writeFile(folder + "/a.xhtml", "a");
    writeFile(folder + "/b.xhtml", "b");
    const std::string target = workDir() + "/book.epub";
    // Asked before and after each entry: the second time, a.xhtml is in and b.xhtml listed.
    int asked = 0;
    const epub::CancelCheck removeB = [&asked, &folder] {
        if (++asked == 2) fs::remove(folder + "/b.xhtml");
        return false;
    };
    EXPECT_TRUE(testsupport::throwsWith<epub::epubCantArchiveFolder>(
        [&] { epub::packFolder(wide(folder), wide(target), removeB); },
        folder + "/b.xhtml: gone from the working folder before it was zipped"));
    EXPECT_FALSE(exists(target));
    EXPECT_EQ(tempEntries(), std::vector<std::string>{});

    int error = 0;
    zip_t* archive = zip_open((tempDir() + "/scratch.zip").c_str(), ZIP_CREATE, &error);
    ASSERT_NE(archive, nullptr);
    writeFile(folder + "/b.xhtml", "b");
    asked = 0;
    const epub::ArchiveResult result = epub::archiveFolder(wide(folder), archive, folder.size() + 1, removeB);
    zip_discard(archive);
    EXPECT_EQ(result.outcome, epub::ArchiveOutcome::FileVanished);
    EXPECT_EQ(platform::toUtf8(result.file), folder + "/b.xhtml");
}

// Entries the archive refuses while the folder is walked: the folder "a\b" and the folder b
// inside a both become "a/b/", so the second cannot be added. The error names the working
// folder, and neither a target nor the half-written temporary archive remains.
TEST_F(ExporterTest, ZipErrorWhileAddingEntriesLeavesNoArchive) {
    struct Case {
        const char* label;
        std::vector<std::string> files;  // relative to the working folder
    };
    const Case cases[] = {
        {"folder names collide", {"a/b/page.xhtml", "a\\b/other.xhtml"}},
        {"file names collide", {"a/b.xhtml", "a\\b.xhtml"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string folder = workDir() + "/W";
        fs::remove_all(folder);
        for (const auto& file : c.files) writeFile(folder + "/" + file, "<p/>");
        const std::string target = workDir() + "/book.epub";

        try {
            epub::packFolder(wide(folder), wide(target));
            ADD_FAILURE() << "packing succeeded";
        } catch (const epub::epubCantArchiveFolder& e) {
            EXPECT_EQ(platform::toUtf8(e.message()), folder);
        }
        EXPECT_FALSE(exists(target));
        EXPECT_EQ(tempEntries(), std::vector<std::string>{});
    }
}

// Only the root's mimetype is left to packing (it goes first); one deeper down is an ordinary file.
// Folders without a file, also below them, get no entry.
TEST_F(ExporterTest, ArchiveFolderEntries) {
    const std::string folder = workDir() + "/W";
    writeFile(folder + "/mimetype", "application/epub+zip");
    writeFile(folder + "/OEBPS/mimetype", "inner");
    writeFile(folder + "/OEBPS/Text/a.xhtml", "a");
    writeFile(folder + "/OEBPS/Deep/Deeper/b.css", "b");
    fs::create_directories(folder + "/OEBPS/Fonts");
    fs::create_directories(folder + "/OEBPS/Misc/Empty");

    int error = 0;
    zip_t* archive = zip_open((tempDir() + "/scratch.zip").c_str(), ZIP_CREATE, &error);
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(epub::archiveFolder(wide(folder), archive, folder.size() + 1).outcome, epub::ArchiveOutcome::Archived);
    std::vector<std::string> names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i)
        names.push_back(zip_get_name(archive, static_cast<zip_uint64_t>(i), 0));
    zip_discard(archive);

    EXPECT_EQ(names, (std::vector<std::string>{"OEBPS/", "OEBPS/Deep/", "OEBPS/Deep/Deeper/",
                                               "OEBPS/Deep/Deeper/b.css", "OEBPS/mimetype",
                                               "OEBPS/Text/", "OEBPS/Text/a.xhtml"}));
    EXPECT_EQ(tempEntries(), std::vector<std::string>{});
}

}  // namespace

// SOURCE_DATE_EPOCH gives every entry, folders included, the same time: its UTC fields whatever
// the machine's zone (written here in a zone 5:30 ahead of UTC, read back in UTC), in the
// format's two-second steps and clamped to its years 1980 to 2107.
TEST_F(ExporterTest, SourceDateEpochStampsEveryEntryInUtc) {
    struct Case {
        const char* epoch;
        std::time_t stored;
    };
    const Case cases[] = {
        {"1700000001", 1700000000},           // 2023-11-14 22:13:20
        {"0", 315532800},                     // before 1980: 1980-01-01 00:00:00
        {"4354819200", 4354819198},           // 2108-01-01: 2107-12-31 23:59:58
        {"9223372036854775807", 4354819198},  // past what the calendar functions take
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.epoch);
        const std::string target = workDir() + "/book.epub";
        {
            testsupport::ScopedEnvironment epoch("SOURCE_DATE_EPOCH", c.epoch);
            testsupport::ScopedEnvironment zone("TZ", "Asia/Kolkata");
            epub::epubExporter(wide(target), exporttest::makeSampleBook()).exportBook();
        }
        testsupport::ScopedEnvironment zone("TZ", "UTC");
        const auto entries = exporttest::readArchive(target);
        ASSERT_EQ(entries.size(), 11u);
        for (const auto& entry : entries) EXPECT_EQ(entry.mtime, c.stored) << entry.name;
    }
}

// Unset or empty, the entries carry the time of the export as before; a value that is no number
// of seconds fails the export with a message naming it, and leaves nothing.
TEST_F(ExporterTest, SourceDateEpochUnsetOrMalformed) {
    const std::string target = workDir() + "/book.epub";
    for (const char* unset : {static_cast<const char*>(nullptr), ""}) {
        testsupport::ScopedEnvironment epoch("SOURCE_DATE_EPOCH", unset);
        const std::time_t before = std::time(nullptr);
        epub::epubExporter(wide(target), exporttest::makeSampleBook()).exportBook();
        const std::time_t after = std::time(nullptr);
        for (const auto& entry : exporttest::readArchive(target)) {
            // Two-second steps, rounded down.
            EXPECT_GE(entry.mtime, before - 2) << entry.name;
            EXPECT_LE(entry.mtime, after) << entry.name;
        }
    }
    fs::remove(target);

    testsupport::ScopedEnvironment epoch("SOURCE_DATE_EPOCH", "yesterday");
    auto book = exporttest::makeSampleBook();
    const auto identifiers = exporttest::resourceIdentifiers(*book);
    EXPECT_EQ(exportExpecting<epub::epubRuntimeException>(book, target),
              "SOURCE_DATE_EPOCH is not a number of seconds: \"yesterday\": Invalid argument");
    EXPECT_FALSE(exists(target));
    book.reset();
    expectNothingLeft(identifiers);
}
