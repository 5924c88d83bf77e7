/*
 * Runs platform::listDirectory on real folders and checks the order, types and paths of what it
 * returns, and the exception for a path that cannot be listed. Paths go in through fromUtf8 and
 * come back through toUtf8, so the expectations can be plain UTF-8 strings.
 */
#include <boost/filesystem.hpp>

#include "support/TestSupport.h"
#include "platform/DirectoryListing.h"
#include "platform/Strings.h"

namespace fs = boost::filesystem;
using platform::DirectoryEntry;

namespace {

class DirectoryListingTest : public testsupport::PrivateTempTest {};

TEST_F(DirectoryListingTest, CaseInsensitiveOrderWithTypes) {
    const std::string root = workDir() + "/W";
    for (const char* folder : {"OEBPS", "META-INF", "b", "B"}) fs::create_directories(root + "/" + folder);
    for (const char* file : {"toc.ncx", "content.opf", "a", "A", "_x", "-y", "Zeta", "mimetype",
                             "myphoto.jpg", "my_photo.jpg"})
        testsupport::writeFile(root + "/" + file, "x");
    // The link leads to the folder being listed, yet its type must be Other, not Folder: a link is
    // not followed, so a walk down the folders cannot circle through it.
    fs::create_symlink(root, root + "/loop");

    const auto entries = platform::listDirectory(platform::fromUtf8(root));

    // Names equal in upper case come with the capital first: "A" before "a", "B" before "b".
    // "myphoto.jpg" precedes "my_photo.jpg" because P (0x50) is below "_" (0x5F).
    struct Expected {
        const char* name;
        DirectoryEntry::Type type;
    };
    // Compared in upper case: "_" (0x5F) sorts after every letter, "-" (0x2D) before them.
    const Expected expected[] = {
        {"-y", DirectoryEntry::Type::File},       {"A", DirectoryEntry::Type::File},
        {"a", DirectoryEntry::Type::File},        {"B", DirectoryEntry::Type::Folder},
        {"b", DirectoryEntry::Type::Folder},      {"content.opf", DirectoryEntry::Type::File},
        {"loop", DirectoryEntry::Type::Other},    {"META-INF", DirectoryEntry::Type::Folder},
        {"mimetype", DirectoryEntry::Type::File}, {"myphoto.jpg", DirectoryEntry::Type::File},
        {"my_photo.jpg", DirectoryEntry::Type::File}, {"OEBPS", DirectoryEntry::Type::Folder},
        {"toc.ncx", DirectoryEntry::Type::File},  {"Zeta", DirectoryEntry::Type::File},
        {"_x", DirectoryEntry::Type::File},
    };
    // Stops the test before the loop could index past `expected`, and shows that "." and ".." are
    // not listed.
    ASSERT_EQ(entries.size(), std::size(expected));
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(platform::toUtf8(entries[i].name), expected[i].name);
        EXPECT_EQ(platform::toUtf8(entries[i].path), root + "/" + expected[i].name);
        EXPECT_EQ(entries[i].type, expected[i].type);
    }
}

TEST_F(DirectoryListingTest, TrailingSeparatorAndEmptyFolder) {
    const std::string root = workDir() + "/Fonts";
    fs::create_directories(root);
    // An empty folder gives an empty list, not an error.
    EXPECT_TRUE(platform::listDirectory(platform::fromUtf8(root + "/")).empty());
    testsupport::writeFile(root + "/f.otf", "x");
    const auto entries = platform::listDirectory(platform::fromUtf8(root + "/"));
    ASSERT_EQ(entries.size(), 1u);
    // The separator already at the end of the folder is not doubled in the entry's path.
    EXPECT_EQ(platform::toUtf8(entries[0].path), root + "/f.otf");
}

TEST_F(DirectoryListingTest, UnreadableFolderThrows) {
    const std::string file = workDir() + "/file";
    testsupport::writeFile(file, "x");
    // Both a missing path and a plain file throw, so a caller can tell them from an empty folder.
    for (const std::string& path : {workDir() + "/missing", file})
        EXPECT_THROW(platform::listDirectory(platform::fromUtf8(path)), fs::filesystem_error) << path;
}

}  // namespace
