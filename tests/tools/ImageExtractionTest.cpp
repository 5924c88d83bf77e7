// Image extraction on books laid out as other makers write them, and on hostile books.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <boost/filesystem.hpp>
#include <cstdlib>
#include <set>

#include "TestSupport.h"
#include "ZipFixtures.h"
#include "tools/EPubComparison.h"
#include "platform/Strings.h"
#include "tools/CEPubExtractException.h"
#include "tools/CZipReader.h"
#include "tools/EPubExtraction.h"
#include "tools/ImageOutput.h"
#include "tools/PackageImages.h"
#include "tools/ZipEntryRanges.h"

using namespace toolstest;
namespace fs = boost::filesystem;

namespace {

using Strings = std::vector<std::string>;

// The bytes make_books.py gives the picture it calls `name`.
std::string imageBytes(const std::string& name) {
    return "\x89PNG\r\n\x1a\n" + name + name + name;
}

std::set<std::string> filesIn(const std::string& dir) {
    std::set<std::string> names;
    for (fs::directory_iterator it(dir), end; it != end; ++it) names.insert(it->path().filename().string());
    return names;
}

class ImageExtractionTest : public testsupport::PrivateTempTest {
protected:
    void SetUp() override {
        PrivateTempTest::SetUp();
        out = workDir() + "/out";
        fs::create_directory(out);
    }
    std::string makeBook(const std::string& kind) {
        const std::string path = workDir() + "/" + kind + ".epub";
        const std::string command = "python3 " EPUB_SOURCE_DIR "/tests/tools/make_books.py " + kind +
                                    " '" + path + "'";
        EXPECT_EQ(0, std::system(command.c_str())) << command;
        return path;
    }
    epub::ExtractionResult extract(const std::string& book) {
        epub::ExtractionResult result = epub::ExtractEPubImages(book, out);
        EXPECT_TRUE(tempEntries().empty());
        return result;
    }
    Strings inOut(const Strings& names) {
        Strings paths;
        for (const auto& name : names) paths.push_back(out + "/" + name);
        return paths;
    }

    std::string out;
};

// Each written name with the picture it must hold, in the order written.
TEST_F(ImageExtractionTest, FindsTheImagesWhereThePackageSaysTheyAre) {
    const struct {
        const char* kind;
        std::vector<std::pair<std::string, std::string>> images;  // file name, picture
    } cases[] = {
        // The unlisted picture beside the package is not part of the book.
        {"pandoc", {{"cover.jpg", "cover"}, {"file0.png", "file0"}}},
        {"calibre", {{"cover.jpeg", "cover"}, {"Fig 1 \xc3\xa4.png", "fig1"}, {"00002.gif", "00002"}}},
        {"sphinx", {{"diagram.svg", "diagram"}, {"logo.png", "logo"}}},
        {"docbook", {{"fig1.png", "fig1"}, {"cover.png", "cover"}, {"logo.jpg", "logo"}}},
        // No package: every entry with a picture's extension, in any folder and letter case.
        {"missing-package", {{"one.jpg", "one"}, {"two.PNG", "two"}}},
        // One name for several pictures: each gets a name of its own, the first the plain one.
        {"same-names",
         {{"fig.png", "ch1"}, {"fig-2.png", "ch2"}, {"fig-2-2.png", "fig-2"}, {"fig-3.png", "top"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        fs::remove_all(out);
        fs::create_directory(out);
        const epub::ExtractionResult result = extract(makeBook(c.kind));
        ASSERT_EQ(epub::ExtractionOutcome::Extracted, result.outcome) << result.message;
        Strings names;
        std::set<std::string> files;
        for (const auto& image : c.images) {
            names.push_back(image.first);
            files.insert(image.first);
            EXPECT_EQ(imageBytes(image.second), testsupport::readFile(out + "/" + image.first));
        }
        EXPECT_EQ(inOut(names), result.paths);
        EXPECT_EQ(files, filesIn(out));
    }
}

// Links and a FIFO named like the images are replaced, and what they lead to stays as it was.
TEST_F(ImageExtractionTest, ReplacesLinksAndFifosInsteadOfWritingThroughThem) {
    const std::string book = makeBook("same-names");
    testsupport::writeFile(workDir() + "/victim.png", "victim");
    testsupport::writeFile(workDir() + "/other.png", "other");
    ASSERT_EQ(0, ::symlink((workDir() + "/victim.png").c_str(), (out + "/fig.png").c_str()));
    ASSERT_EQ(0, ::link((workDir() + "/other.png").c_str(), (out + "/fig-2.png").c_str()));
    ASSERT_EQ(0, ::mkfifo((out + "/fig-3.png").c_str(), 0600));

    const epub::ExtractionResult result = extract(book);
    ASSERT_EQ(epub::ExtractionOutcome::Extracted, result.outcome) << result.message;
    EXPECT_EQ(inOut({"fig.png", "fig-2.png", "fig-2-2.png", "fig-3.png"}), result.paths);
    EXPECT_EQ("victim", testsupport::readFile(workDir() + "/victim.png"));
    EXPECT_EQ("other", testsupport::readFile(workDir() + "/other.png"));
    for (const auto& path : result.paths) EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path))) << path;
    EXPECT_EQ(imageBytes("ch1"), testsupport::readFile(out + "/fig.png"));
    EXPECT_EQ(imageBytes("top"), testsupport::readFile(out + "/fig-3.png"));
    EXPECT_EQ(4u, filesIn(out).size());
}

// A call that fails leaves the folder as it found it: nothing added, nothing replaced.
TEST_F(ImageExtractionTest, FailedExtractionLeavesTheFolderAsFound) {
    const std::string book = workDir() + "/book.epub";
    writeZip(book, {{"a/fig.png", "first"}, {"b/new.png", "second"}, {"c/fig.png", "third"}});
    std::string bytes = testsupport::readFile(book);
    patchEntry(bytes, "c/fig.png", Field::Crc, 0);
    testsupport::writeFile(book, bytes);
    testsupport::writeFile(out + "/fig.png", "old");
    testsupport::writeFile(out + "/keep.txt", "keep");

    const epub::ExtractionResult result = extract(book);
    EXPECT_EQ(epub::ExtractionOutcome::Failed, result.outcome);
    EXPECT_EQ("Can't extract entry from zip: c/fig.png in " + book + ": the entry's data is damaged",
              result.message);
    EXPECT_TRUE(result.paths.empty());
    EXPECT_EQ((std::set<std::string>{"fig.png", "keep.txt"}), filesIn(out));
    EXPECT_EQ("old", testsupport::readFile(out + "/fig.png"));
}

// Books that would take unbounded memory or disk, or that are cut short, fail at once, naming the
// book as given, and write nothing.
TEST_F(ImageExtractionTest, RefusesHostileAndDamagedBooks) {
    const std::string pandoc = makeBook("pandoc");
    const std::string truncated = workDir() + "/truncated.epub";
    const std::string whole = testsupport::readFile(pandoc);
    testsupport::writeFile(truncated, whole.substr(0, whole.size() * 2 / 3));
    const std::string lying = workDir() + "/lying.epub";
    writeZip(lying, {{"OEBPS/Images/bomb.png", std::string(8 << 20, '\0')}});
    std::string bytes = testsupport::readFile(lying);
    patchEntry(bytes, "OEBPS/Images/bomb.png", Field::UncompressedSize, 1000);
    testsupport::writeFile(lying, bytes);
    const std::string huge = makeBook("huge-image");
    const std::string shared = makeBook("shared-data");

    const struct {
        const char* label;
        std::string book;
        std::string message;
    } cases[] = {
        {"truncated", truncated, "Can't open zip file " + truncated},
        {"declares 1000 bytes and inflates to 8 MB", lying,
         "Can't extract entry from zip: OEBPS/Images/bomb.png in " + lying +
             ": the entry's data is damaged"},
        {"inflates to 4 GiB", huge,
         "Can't extract entry from zip: OEBPS/Images/huge.png in " + huge +
             ": the image is larger than 1024 MB"},
        {"twenty entries share one stream", shared,
         "Can't open zip file " + shared +
             ": damaged archive, the entries OEBPS/Images/big.png and OEBPS/Images/big02.png share "
             "their data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const epub::ExtractionResult result = extract(c.book);
        EXPECT_EQ(epub::ExtractionOutcome::Failed, result.outcome);
        EXPECT_EQ(c.message, result.message);
        EXPECT_TRUE(fs::is_empty(out));
    }
    const epub::ComparisonResult compared = epub::CompareEPubBooks(pandoc, shared);
    EXPECT_EQ(epub::ComparisonOutcome::Failed, compared.outcome);
    EXPECT_EQ(cases[3].message, compared.message);
    EXPECT_TRUE(tempEntries().empty());
}

// Names longer than a file system takes are shortened, keeping the extension and whole UTF-8
// characters; an output path longer than the system takes is refused before anything is written.
TEST_F(ImageExtractionTest, FitsLongNamesAndRefusesLongPaths) {
    const std::string a300(300, 'a');
    std::string umlauts;
    for (int i = 0; i < 150; ++i) umlauts += "\xc3\xa4";
    const std::string book = workDir() + "/long.epub";
    writeZip(book, {{"OEBPS/Images/" + a300 + ".png", "one"},
                    {"OEBPS/Images/sub/" + a300 + ".png", "two"},
                    {"OEBPS/Images/" + umlauts + ".jpg", "three"}});
    std::string fittedUmlauts;
    for (int i = 0; i < 125; ++i) fittedUmlauts += "\xc3\xa4";  // 250 bytes, a character not cut
    const Strings names{std::string(251, 'a') + ".png", std::string(249, 'a') + "-2.png", fittedUmlauts + ".jpg"};
    const epub::ExtractionResult result = extract(book);
    ASSERT_EQ(epub::ExtractionOutcome::Extracted, result.outcome) << result.message;
    EXPECT_EQ(inOut(names), result.paths);
    EXPECT_EQ("two", testsupport::readFile(out + "/" + names[1]));

    // Nested folders to exactly 3900 bytes, whatever the working folder's length: "short.png"
    // fits, a name of 254 bytes does not.
    constexpr std::size_t kDeepLength = 3900;
    constexpr std::size_t kStep = 200, kLastAtLeast = 50;  // the last folder's name: 50 to 250 bytes
    fs::path deep(workDir());
    while (deep.string().size() + 1 + kStep + kLastAtLeast < kDeepLength) deep /= std::string(kStep, 'd');
    deep /= std::string(kDeepLength - deep.string().size() - 1, 'e');
    fs::create_directories(deep);
    const std::string tooLong = workDir() + "/deep.epub";
    writeZip(tooLong, {{"OEBPS/Images/short.png", "fits"}, {"OEBPS/Images/" + std::string(250, 'n') + ".png", "not"}});
    const epub::ExtractionResult refused = epub::ExtractEPubImages(tooLong, deep.string());
    EXPECT_EQ(epub::ExtractionOutcome::Failed, refused.outcome);
    EXPECT_NE(refused.message.find("would be longer than 4095 bytes"), std::string::npos) << refused.message;
    EXPECT_TRUE(fs::is_empty(deep));
    EXPECT_TRUE(tempEntries().empty());
}

// An image that cannot take its name (here a folder put there after it was written) fails the
// call with the name and the reason, and the folder stays as found.
TEST_F(ImageExtractionTest, ImageThatCannotTakeItsNameFailsWithItsName) {
    const std::string book = workDir() + "/book.epub";
    writeZip(book, {{"OEBPS/Images/a.png", "first"}, {"OEBPS/Images/b.png", "second"}});
    testsupport::writeFile(out + "/a.png", "old");
    std::string message;
    {
        CZipReader reader(platform::fromUtf8(book));
        epub::ImageOutput output(out);
        output.Add(reader, reader.FindEntry("OEBPS/Images/a.png"));
        output.Add(reader, reader.FindEntry("OEBPS/Images/b.png"));
        fs::create_directories(out + "/b.png/inside");
        try {
            output.Commit();
        } catch (const epub::CEPubExtractException& e) {
            message = e.what();
        }
    }
    EXPECT_EQ("Can't extract entry from zip: " + out + "/b.png: can't replace it: Is a directory", message);
    EXPECT_EQ((std::set<std::string>{"a.png", "b.png"}), filesIn(out));
    EXPECT_EQ("old", testsupport::readFile(out + "/a.png"));
    EXPECT_TRUE(tempEntries().empty());
}

// The images of one call may come to the per-image limit or 32 times the book's size, whichever
// is more: a book whose entries declare more is refused before anything is written.
TEST_F(ImageExtractionTest, BoundsWhatOneCallWrites) {
    const std::string bomb = workDir() + "/bomb.epub";
    writeZip(bomb, {{"OEBPS/Images/1.png", "one"}, {"OEBPS/Images/2.png", "two"}, {"OEBPS/Images/3.png", "three"}});
    std::string bytes = testsupport::readFile(bomb);
    for (const char* name : {"OEBPS/Images/1.png", "OEBPS/Images/2.png", "OEBPS/Images/3.png"})
        patchEntry(bytes, name, Field::UncompressedSize, 512u << 20);
    testsupport::writeFile(bomb, bytes);
    const epub::ExtractionResult refused = extract(bomb);
    EXPECT_EQ(epub::ExtractionOutcome::Failed, refused.outcome);
    EXPECT_EQ("Can't extract entry from zip: OEBPS/Images/3.png in " + bomb +
                  ": the images come to more than 1024 MB, the most taken from a book of " +
                  std::to_string(bytes.size()) + " bytes",
              refused.message);
    EXPECT_TRUE(fs::is_empty(out));

    // 40 MB of book allow 1280 MB: the same declared sizes pass the budget and fail only where
    // their data falls short of them.
    const std::string large = workDir() + "/large.epub";
    writeZip(large, {{"OEBPS/Images/1.png", "one"}, {"OEBPS/Images/2.png", "two"},
                     {"OEBPS/Images/3.png", "three"}, {"OEBPS/Text/padding.xhtml", std::string(40 << 20, 'p'), true}});
    bytes = testsupport::readFile(large);
    for (const char* name : {"OEBPS/Images/1.png", "OEBPS/Images/2.png", "OEBPS/Images/3.png"})
        patchEntry(bytes, name, Field::UncompressedSize, 400u << 20);
    testsupport::writeFile(large, bytes);
    const epub::ExtractionResult allowed = extract(large);
    EXPECT_EQ("Can't extract entry from zip: OEBPS/Images/1.png in " + large + ": the entry's data is damaged",
              allowed.message);
    EXPECT_TRUE(fs::is_empty(out));
}

// Spans as [begin, end) of the file; the first pair that overlaps, by index.
TEST(ZipEntryRanges, FindsEntriesSharingBytes) {
    const auto ranges = [](std::vector<std::pair<std::uint64_t, std::uint64_t>> spans) {
        std::vector<epub::ZipEntryRange> list;
        for (const auto& span : spans) list.push_back({"", 0, span.first, span.second});
        return list;
    };
    const struct {
        const char* label;
        std::vector<epub::ZipEntryRange> ranges;
        bool overlap;
        std::size_t first, second;
    } cases[] = {
        {"none", ranges({}), false, 0, 0},
        {"one after the other", ranges({{0, 40}, {40, 90}, {90, 91}}), false, 0, 0},
        {"out of order, apart", ranges({{90, 100}, {0, 40}, {40, 90}}), false, 0, 0},
        {"same start", ranges({{0, 40}, {40, 90}, {40, 70}}), true, 1, 2},
        {"one byte shared", ranges({{0, 41}, {40, 90}}), true, 0, 1},
        {"inside a long one, after others", ranges({{0, 1000}, {1000, 1100}, {500, 540}}), true, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::size_t first = 99, second = 99;
        EXPECT_EQ(c.overlap, epub::findOverlap(c.ranges, first, second));
        if (c.overlap) {
            EXPECT_EQ(c.first, first);
            EXPECT_EQ(c.second, second);
        }
    }
}

TEST(ResolveHref, FollowsThePackagesFolderAndDecodes) {
    const struct {
        const char* package;
        const char* href;
        const char* name;
    } cases[] = {
        {"OEBPS/content.opf", "Images/a.png", "OEBPS/Images/a.png"},
        {"content.opf", "images/Fig%201%20%C3%A4.png", "images/Fig 1 \xc3\xa4.png"},
        {"OEBPS/content.opf", "../shared/./logo.jpg", "shared/logo.jpg"},
        {"OEBPS/content.opf", "./a.png#frag", "OEBPS/a.png"},
        {"a/b/content.opf", "/top.png", "top.png"},
        {"OEBPS/content.opf", "../../out.png", ""},
        {"OEBPS/content.opf", "http://example.com/a.png", ""},
        {"OEBPS/content.opf", "Images/", ""},
        {"OEBPS/content.opf", "", ""},
        {"OEBPS/content.opf", "a%2Fb.png", ""},  // an escaped "/" is part of no entry's name
        {"OEBPS/content.opf", "Images\\b.png?x#y", "OEBPS/Images/b.png"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.name, epub::ResolveHref(c.package, c.href)) << c.href;
}

TEST(IsImageEntry, GoesByTheExtensionInAnyFolder) {
    for (const char* name : {"OEBPS/Images/pic.jpg", "images/sub/pic.PNG", "_images/d.svg", "cover.jpeg",
                             "EPUB/media/a.gif", "a.tiff"})
        EXPECT_TRUE(epub::IsImageEntry(name)) << name;
    for (const char* name : {"OEBPS/Text/Part.xhtml", "OEBPS/content.opf", "png", "", "a.png/",
                             "a.png.txt", "OEBPS/Images/", "OEBPS/Images/..", "x.jpg\\"})
        EXPECT_FALSE(epub::IsImageEntry(name)) << name;
}

}  // namespace
