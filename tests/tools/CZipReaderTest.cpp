/*
 * Drives CZipReader with archives written to the work folder, both intact and damaged on purpose.
 * Constructing a reader copies the source into the temporary directory and opens the copy, and a
 * failure of either step surfaces as a CZipException that names the caller's path. Damage to a
 * single entry shows up later, as a false result from ReadEntry. The tests check again and again
 * that the temporary directory is empty once a reader is closed, destroyed or was never completed.
 */
#include "tools/CZipReader.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <regex>


#include "TestSupport.h"
#include "ZipFixtures.h"
#include "platform/Strings.h"
#include "tools/CZipException.h"

using namespace toolstest;
using platform::fromUtf8;
using platform::toUtf8;

namespace {

using Bytes = std::vector<unsigned char>;

// Goes through iterators, so NUL bytes inside the text are kept.
Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

class ZipReaderTest : public testsupport::PrivateTempTest {
protected:
    // Uses one fixed name, so a second call within a test replaces the first archive.
    std::string archive(const std::vector<ZipEntry>& entries) {
        const std::string path = workDir() + "/archive.zip";
        writeZip(path, entries);
        return path;
    }
};

// Follows one reader from opening to CloseArchive. The three entries cover a stored file, a folder
// without data and a deflated file, at indexes 0, 1 and 2.
TEST_F(ZipReaderTest, ListsFindsAndReadsEntriesOfAPrivateCopy) {
    const std::string path = archive({{"mimetype", "application/epub+zip", true},
                                      {"OEBPS/", ""},
                                      {"OEBPS/Text/Part.xhtml", "<p>page</p>"}});
    CZipReader reader(fromUtf8(path));

    const std::string copy = toUtf8(reader.CopyPath());
    // regex_match has to fit the whole path, so the copy lies directly in the temporary directory
    // under a name of four groups of four lowercase hex digits, such as 0a1b-2c3d-4e5f-6789.
    EXPECT_TRUE(std::regex_match(copy, std::regex(tempDir() + "/[0-9a-f]{4}(-[0-9a-f]{4}){3}")))
        << copy;
    EXPECT_EQ(testsupport::readFile(path), testsupport::readFile(copy));
    struct stat status;
    ASSERT_EQ(0, ::stat(copy.c_str(), &status));
    // The mask removes the file type bits from st_mode and leaves the permissions, which must give
    // read and write to the owner and nothing to others.
    EXPECT_EQ(0600u, status.st_mode & 07777) << "the copy is private";

    EXPECT_EQ(3, reader.EntryCount());
    EXPECT_EQ("mimetype", reader.EntryName(0));
    EXPECT_EQ("OEBPS/Text/Part.xhtml", reader.EntryName(2));
    // With three entries, index 3 is the first one out of range. Out of range on either side gives
    // an empty name, not an exception.
    EXPECT_EQ("", reader.EntryName(3));
    EXPECT_EQ("", reader.EntryName(-1));
    EXPECT_EQ(2, reader.FindEntry("OEBPS/Text/Part.xhtml"));
    // A lookup needs the full path in its exact case; a bare file name does not match.
    EXPECT_EQ(-1, reader.FindEntry("oebps/text/part.xhtml"));
    EXPECT_EQ(-1, reader.FindEntry("Part.xhtml"));

    // Old content shows that reading an empty entry succeeds and clears the buffer, which a buffer
    // empty from the start could not prove.
    Bytes bytes = bytesOf("old content");
    EXPECT_TRUE(reader.ReadEntry(1, bytes));
    EXPECT_TRUE(bytes.empty());
    EXPECT_TRUE(reader.ReadEntry(2, bytes));
    EXPECT_EQ(bytesOf("<p>page</p>"), bytes);
    EXPECT_TRUE(reader.ReadEntry(0, bytes));
    EXPECT_EQ(bytesOf("application/epub+zip"), bytes);
    // A failed read must leave the buffer as the read before it did.
    EXPECT_FALSE(reader.ReadEntry(3, bytes));
    EXPECT_EQ(bytesOf("application/epub+zip"), bytes);

    // Closing removes the copy while the reader still exists. From then on the count is -1, which
    // tells a closed reader from an archive with no entries.
    reader.CloseArchive();
    EXPECT_EQ(-1, reader.EntryCount());
    EXPECT_TRUE(reader.CopyPath().empty());
    EXPECT_TRUE(tempEntries().empty());
}

TEST_F(ZipReaderTest, DestructionRemovesTheCopy) {
    const std::string path = archive({{"a.txt", "a"}});
    {
        // The inner scope ends the reader's life without CloseArchive, so the destructor has to do
        // the removal. The source file must survive it.
        CZipReader reader(fromUtf8(path));
        EXPECT_EQ(1u, tempEntries().size());
    }
    EXPECT_TRUE(tempEntries().empty());
    EXPECT_TRUE(testsupport::exists(path));
}

TEST_F(ZipReaderTest, EntriesLargerThanOneReadArriveWhole) {
    // That is 3145745 bytes; the odd 17 at the end make the last piece a partial one for any read
    // size that is a larger power of two.
    std::string big(3 * 1024 * 1024 + 17, '\0');
    // The pattern repeats after 251 bytes, a prime, so no power of two is a multiple of its
    // period. A block of such a size that is lost, doubled or misplaced therefore shifts the
    // pattern and is noticed.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7919 % 251);
    // The same bytes go in deflated and stored, so both ways of reading are covered.
    const std::string path = archive({{"big.bin", big}, {"stored.bin", big, true}});
    CZipReader reader(fromUtf8(path));
    Bytes bytes;
    ASSERT_TRUE(reader.ReadEntry(0, bytes));
    EXPECT_EQ(bytesOf(big), bytes);
    ASSERT_TRUE(reader.ReadEntry(1, bytes));
    EXPECT_EQ(bytesOf(big), bytes);
}

// A source that cannot be copied fails naming it, with the reason.
TEST_F(ZipReaderTest, UncopyableSourcesFailInTheCopyStep) {
    const struct {
        std::string source;
        std::string reason;
    } cases[] = {
        {workDir() + "/missing.epub", "No such file or directory"},
        {workDir() + "/no-folder/book.epub", "No such file or directory"},
        {workDir(), "not a regular file"},
        {std::string(), "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        try {
            CZipReader reader(fromUtf8(c.source));
            // Reached when the constructor did not throw, which would otherwise let the case pass
            // unnoticed.
            ADD_FAILURE() << "no exception";
        } catch (const CZipException& e) {
            EXPECT_EQ("Can't read file " + c.source + ": " + c.reason, std::string(e.what()));
        }
        EXPECT_TRUE(tempEntries().empty());
    }
}

// Archives that libzip cannot open: the message names the caller's file; the copy is gone.
TEST_F(ZipReaderTest, UnopenableArchivesRaiseWithTheCallersPath) {
    // Builds a sound book once and keeps its bytes; the damaged cases below are cut or altered
    // from these.
    const std::string book = [&] {
        writeZip(workDir() + "/good.zip", sampleBook("1111"));
        return testsupport::readFile(workDir() + "/good.zip");
    }();
    std::string damagedDirectory = book;
    damagedDirectory.replace(damagedDirectory.find("PK\1\2"), 4, "XXXX");
    // The end record of a ZIP file is at least 22 bytes long and comes last, so cutting 10 bytes
    // breaks it while the entries and the central directory stay whole. Cutting half loses the end
    // record entirely.
    const struct {
        const char* label;
        std::string bytes;
    } cases[] = {
        {"not a zip", "just some text, no archive"},
        {"empty file", ""},
        {"truncated", book.substr(0, book.size() / 2)},
        {"cut before the end record", book.substr(0, book.size() - 10)},
        {"damaged central directory", damagedDirectory},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = workDir() + "/bad.epub";
        testsupport::writeFile(path, c.bytes);
        try {
            CZipReader reader(fromUtf8(path));
            ADD_FAILURE() << "opened";
        } catch (const CZipException& e) {
            // The path must be the one passed in, not that of the temporary copy, which would mean
            // nothing to the caller.
            EXPECT_EQ("Can't open zip file " + path, std::string(e.what()));
        }
        EXPECT_TRUE(tempEntries().empty());
    }
}

// Entries whose data cannot be read as declared: ReadEntry says so, never hands out padding,
// and the other entries stay readable.
TEST_F(ZipReaderTest, DamagedEntriesAreNotReportedAsRead) {
    const std::string text = "Chapter one, some text to compress well, well, well, well.";
    // bad.txt and bad.bin hold the same text, once deflated and once stored, so a case can pick
    // the kind its damage applies to. good.txt is never touched.
    const std::vector<ZipEntry> entries = {
        {"good.txt", "fine"}, {"bad.txt", text}, {"bad.bin", text, true}};
    writeZip(workDir() + "/template.zip", entries);
    const std::string original = testsupport::readFile(workDir() + "/template.zip");

    // Each lambda captures nothing and so converts to a plain function pointer. In the last case,
    // flipping bit 0x20 at offset 3 turns the "p" of "Chapter" into "P": the length still fits,
    // and the checksum is what gives the damage away.
    const struct {
        const char* label;
        const char* entry;
        void (*damage)(std::string& zip, const char* entry);
    } cases[] = {
        {"encrypted", "bad.txt",
         [](std::string& z, const char* e) { patchEntry(z, e, Field::Flags, 1); }},
        {"unsupported compression method", "bad.txt",
         [](std::string& z, const char* e) { patchEntry(z, e, Field::Method, 77); }},
        {"huge declared size, deflated", "bad.txt",
         [](std::string& z, const char* e) {
             patchEntry(z, e, Field::UncompressedSize, 0xFFFFFFF0u);
         }},
        {"huge declared size, stored", "bad.bin",
         [](std::string& z, const char* e) {
             patchEntry(z, e, Field::UncompressedSize, 0xFFFFFFF0u);
         }},
        {"declared size one more than the data", "bad.txt",
         [](std::string& z, const char* e) { patchEntry(z, e, Field::UncompressedSize, 59); }},
        {"declared size one less than the data", "bad.bin",
         [](std::string& z, const char* e) { patchEntry(z, e, Field::UncompressedSize, 57); }},
        {"wrong checksum", "bad.bin",
         [](std::string& z, const char* e) { patchEntry(z, e, Field::Crc, 0x12345678); }},
        {"damaged deflate data", "bad.txt",
         [](std::string& z, const char* e) {
             const std::size_t at = dataOffset(z, e);
             // Deflate reads from the low bits up, so a first byte of 0xFF announces a last block
             // of type 3, which the format does not allow. Decompression fails at once.
             for (std::size_t i = 0; i < 6; ++i) z[at + i] = static_cast<char>(0xFF);
         }},
        {"damaged stored data", "bad.bin",
         [](std::string& z, const char* e) { z[dataOffset(z, e) + 3] ^= 0x20; }},
    };
    // The sizes 59 and 57 in the table are this length plus and minus one. If the text is changed,
    // this stops the test before those cases lose their meaning.
    ASSERT_EQ(58u, text.size());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case starts from a fresh copy, so damage does not add up from one to the next.
        std::string damaged = original;
        c.damage(damaged, c.entry);
        const std::string path = workDir() + "/damaged.zip";
        testsupport::writeFile(path, damaged);
        try {
            CZipReader reader(fromUtf8(path));
            Bytes bytes = bytesOf("untouched");
            // The entry's name is intact, so FindEntry still finds it and the refusal has to come
            // from reading the data.
            EXPECT_FALSE(reader.ReadEntry(reader.FindEntry(c.entry), bytes));
            EXPECT_EQ(bytesOf("untouched"), bytes);
            // Uses the same reader straight after the failed read, so the failure must not spoil
            // its state.
            EXPECT_TRUE(reader.ReadEntry(reader.FindEntry("good.txt"), bytes));
            EXPECT_EQ(bytesOf("fine"), bytes);
        } catch (const CZipException& e) {
            // Damage to one entry must not keep the archive from opening, so an exception from any
            // step above is a failure.
            ADD_FAILURE() << e.what();
        }
        EXPECT_TRUE(tempEntries().empty());
    }
}

}  // namespace
