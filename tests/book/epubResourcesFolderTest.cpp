/*
 * Exercises the temporary folder tree in which a book is put together: its layout, the names and
 * kinds given to added files, picture sizes, page order, locking, and the cleanup after success
 * and failure. Tests write source files under workDir(), pass them to addResource, and compare the
 * stored copy with the source and the folder's lists with what was added. Tests that need a tiny
 * file system or their own shared memory run a lambda through runWithPrivateShm, which hands back
 * an int: 0 means success, other values name the failed step, and kIsolationUnavailable skips the
 * test. There TMPDIR is set before the folder is constructed, since the constructor picks its
 * location from it.
 */
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <fstream>
#include <regex>
#include <unistd.h>

#include "BookTestHelpers.h"
#include "TestSupport.h"
#include "book/epubImageResource.h"
#include "book/epubResource.h"
#include "book/epubResourcesFolder.h"
#include "core/epubExceptions.h"
#include "book/epubHtmlResource.h"

namespace {

using booktest::u16;
using booktest::u8;
namespace fs = boost::filesystem;

class Folder : public testsupport::PrivateTempTest {
protected:
    // A source file of the test's own, with its name as content (a picture's behind its
    // signature).
    std::u16string source(const std::string& relative) const {
        // The relative path may hold a subfolder, which lets a test make several sources with the
        // same file name, such as a/Part.xhtml and b/Part.xhtml, and tell their copies apart by
        // content.
        const std::string path = workDir() + "/" + relative;
        testsupport::writeFile(path, testsupport::namedContent(relative));
        return u16(path);
    }
    // Lists one directory level by bare file name. The result is sorted because directory_iterator
    // gives entries in no particular order.
    static std::vector<std::string> entriesUnder(const std::u16string& dir) {
        std::vector<std::string> names;
        for (fs::directory_iterator it(u8(dir)), end; it != end; ++it)
            names.push_back(it->path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(Folder, NewFolderIsTheEpubTreeUnderTheTemporaryDirectory) {
    // Declared outside the block so that the block's end destroys both folders before the last
    // check looks for leftovers.
    std::set<std::string> entries;
    {
        epub::epubResourcesFolder folder;
        const std::string root = u8(folder.rootPath());
        const std::string name = fs::path(root).filename().string();
        EXPECT_TRUE(std::regex_match(name, std::regex("epubConverter_[0-9a-f]{8}\\.tmp"))) << name;
        EXPECT_EQ(root, tempDir() + "/" + name);
        EXPECT_EQ(u8(folder.metaInfPath()), root + "/META-INF");
        EXPECT_EQ(u8(folder.contentPath()), root + "/OEBPS");
        EXPECT_EQ(u8(folder.imagesPath()), root + "/OEBPS/Images/");
        EXPECT_EQ(u8(folder.textPath()), root + "/OEBPS/Text/");

        // Collected before the second folder is made; its tree under the same temporary directory
        // would otherwise appear in the set and break the comparison.
        for (const auto& entry : tempEntries()) entries.insert(entry);
        const std::set<std::string> expected = {
            name, name + "/META-INF", name + "/OEBPS", name + "/OEBPS/Fonts", name + "/OEBPS/Images",
            name + "/OEBPS/Text", name + "/OEBPS/Styles", name + "/OEBPS/Misc"};
        EXPECT_EQ(entries, expected);
        for (const auto& entry : expected) EXPECT_TRUE(fs::is_directory(tempDir() + "/" + entry));

        epub::epubResourcesFolder other;
        EXPECT_NE(other.rootPath(), folder.rootPath());
    }
    EXPECT_TRUE(tempEntries().empty());
}

TEST_F(Folder, FilesGoByExtensionUnderUniqueNames) {
    struct Case {
        std::string source;
        std::string stored;  // relative path in the book
        epub::ResourceKind kind;
    };
    // The order of the rows matters, because a number depends on what was added before. Pictures
    // share the stem secimage and count per extension in lower case: photo.JPG takes secimage.jpg,
    // x/second.jpg becomes 00002 and y/third.Jpg 00003, while .jpeg and .png start afresh. Pages
    // keep their own stem; Notes.HTM is stored as it is, but its numbered copy gets a lower-case
    // extension.
    const Case cases[] = {
        {"photo.JPG", "Images/secimage.jpg", epub::ResourceKind::Image},
        {"x/second.jpg", "Images/secimage00002.jpg", epub::ResourceKind::Image},
        {"b.jpeg", "Images/secimage.jpeg", epub::ResourceKind::Image},
        {"a.png", "Images/secimage.png", epub::ResourceKind::Image},
        {"y/third.Jpg", "Images/secimage00003.jpg", epub::ResourceKind::Image},
        {"d.svg", "Images/secimage.svg", epub::ResourceKind::Image},
        {"chapter.xhtml", "Text/chapter.xhtml", epub::ResourceKind::Page},
        {"other/chapter.xhtml", "Text/chapter00002.xhtml", epub::ResourceKind::Page},
        {"Notes.HTM", "Text/Notes.HTM", epub::ResourceKind::Page},
        {"again/Notes.HTM", "Text/Notes00002.htm", epub::ResourceKind::Page},
        {"data.xml", "Text/data.xml", epub::ResourceKind::Page},
    };
    epub::epubResourcesFolder folder;
    std::vector<std::string> expectedPaths;
    std::set<std::u16string> expectedNames;
    for (const auto& c : cases) {
        const auto resource = folder.addResource(source(c.source));
        ASSERT_TRUE(resource) << c.source;
        EXPECT_EQ(u8(resource->relativePath()), c.stored) << c.source;
        EXPECT_EQ(resource->kind(), c.kind) << c.source;
        EXPECT_EQ(u8(resource->fullPath()), u8(folder.contentPath()) + "/" + c.stored);
        EXPECT_EQ(testsupport::readFile(u8(resource->fullPath())), testsupport::namedContent(c.source)) << "copied as it is";
        EXPECT_TRUE(testsupport::exists(workDir() + "/" + c.source)) << "the source stays";
        if (c.kind == epub::ResourceKind::Page) {
            EXPECT_TRUE(std::dynamic_pointer_cast<epub::epubHtmlResource>(resource));
        }
        expectedPaths.push_back(c.stored);
        expectedNames.insert(resource->fileName());
    }
    // Only the expected list is sorted here. The paths from relativePaths() are compared in the
    // order they arrive, so the folder has to deliver them sorted.
    std::sort(expectedPaths.begin(), expectedPaths.end());
    std::vector<std::string> paths;
    const auto relativePaths = folder.relativePaths();
    for (const auto& p : *relativePaths) paths.push_back(u8(p));
    EXPECT_EQ(paths, expectedPaths);
    EXPECT_EQ(*folder.resourceNames(), expectedNames);
    EXPECT_EQ(folder.allResources()->size(), std::size(cases));
    // Five of the eleven rows are pages: two chapter files, two Notes files and data.xml, which
    // counts as a page too.
    EXPECT_EQ(folder.pageCount(), 5u);
    EXPECT_EQ(folder.pages(false)->size(), 5u);
}

// A picture is stored under the extension of what its bytes are, so that the media type the
// manifest gives it by its name is its own; names of the same media type stay.
TEST_F(Folder, PicturesAreNamedAfterTheirBytes) {
    const std::string png = testsupport::readFile(EPUB_SOURCE_DIR "/tests/fixtures/small.png");
    const std::string jpeg = testsupport::readFile(EPUB_SOURCE_DIR "/tests/fixtures/small.jpg");
    const struct {
        const char* source;
        std::string bytes;
        const char* stored;
    } cases[] = {
        {"png.jpg", png, "Images/secimage.png"},
        {"jpeg.PNG", jpeg, "Images/secimage.jpg"},
        {"gif.jpeg", "GIF89a\1\0\1\0", "Images/secimage.gif"},
        {"drawing.png", "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"/>", "Images/secimage.svg"},
        {"photo.jpeg", jpeg, "Images/secimage.jpeg"},
        {"again/png.jpg", png, "Images/secimage00002.png"},
    };
    epub::epubResourcesFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        const std::string path = workDir() + "/" + c.source;
        testsupport::writeFile(path, c.bytes);
        const auto resource = folder.addResource(u16(path));
        EXPECT_EQ(u8(resource->relativePath()), c.stored);
        EXPECT_EQ(testsupport::readFile(u8(resource->fullPath())), c.bytes);
    }
}

// A picture's size is read when it is copied in if asked for then, else off the book's copy when
// first asked for: what the source became since does not count.
TEST_F(Folder, PicturesAreSizedAtTheCopyOrFromIt) {
    const std::string png = testsupport::readFile(EPUB_SOURCE_DIR "/tests/fixtures/small.png");
    const std::string jpeg = testsupport::readFile(EPUB_SOURCE_DIR "/tests/fixtures/small.jpg");
    const std::string sizeless = "<svg xmlns=\"http://www.w3.org/2000/svg\"/>";
    epub::epubResourcesFolder folder;
    // Adds a picture and then overwrites its source with the PNG, so a size taken later from the
    // source instead of the book's copy would come out wrong. NewCopy is spelled out because the
    // sizing argument comes after it.
    const auto add = [&](const char* name, const std::string& bytes, epub::epubResourcesFolder::Sizing sizing) {
        const std::string path = workDir() + "/" + name;
        testsupport::writeFile(path, bytes);
        auto image = std::dynamic_pointer_cast<epub::epubImageResource>(
            folder.addResource(u16(path), epub::epubResourcesFolder::Sharing::NewCopy, sizing));
        // The source becomes another picture, of another size.
        testsupport::writeFile(path, png);
        return image;
    };
    const auto atCopy = add("at copy.jpg", jpeg, epub::epubResourcesFolder::Sizing::AtCopy);
    const auto whenAsked = add("when asked.jpg", jpeg, epub::epubResourcesFolder::Sizing::WhenAsked);
    const auto none = add("none.svg", sizeless, epub::epubResourcesFolder::Sizing::AtCopy);
    // A failed cast gives a null pointer, and the checks below dereference all three images.
    ASSERT_TRUE(atCopy && whenAsked && none);
    // Read at the copy: the copy is not read again.
    fs::remove(u8(atCopy->fullPath()));
    // atCopy can answer only from the size it remembered, as its file is gone. whenAsked still has
    // its copy and reads it now; 64 x 48 shows that it read the JPEG in the book and not the PNG
    // now at the source.
    for (const auto& image : {atCopy, whenAsked}) {
        const std::optional<epub::PictureSize> size = image->size();
        ASSERT_TRUE(size);
        EXPECT_EQ(size->width, 64u);
        EXPECT_EQ(size->height, 48u);
    }
    // An SVG without dimensions yields an empty optional, even when sizing was asked for at the
    // copy.
    EXPECT_FALSE(none->size());
}

TEST_F(Folder, UniqueNameNumbersTakenNames) {
    epub::epubResourcesFolder folder;
    // Asking for a free name does not reserve it, so the same name comes back until a file is
    // stored under it.
    EXPECT_EQ(folder.uniqueName(u"README"), u"README");
    EXPECT_EQ(folder.uniqueName(u"README"), u"README") << "free until a file has it";
    EXPECT_EQ(folder.uniqueName(u"Part.xhtml"), u"Part.xhtml");

    folder.addResource(source("Part.xhtml"));
    folder.addResource(source("img.gif"));
    // Once Part.xhtml is taken, each request moves its counter on, whether or not a file follows:
    // 00002, then 00003. Part00002.xhtml itself, asked for by name below, is still free because no
    // file was stored under it.
    EXPECT_EQ(folder.uniqueName(u"Part.xhtml"), u"Part00002.xhtml");
    EXPECT_EQ(folder.uniqueName(u"Part.xhtml"), u"Part00003.xhtml") << "each request counts";
    EXPECT_EQ(folder.uniqueName(u"secimage.gif"), u"secimage00002.gif");
    EXPECT_EQ(folder.uniqueName(u"Part00002.xhtml"), u"Part00002.xhtml");
    // Uses up the numbers 3 to 99999 for secimage.gif, 2 having been handed out above. The next
    // name has six digits, which shows that five is the minimum width and not a limit.
    for (int k = 3; k < 100000; ++k) folder.uniqueName(u"secimage.gif");
    EXPECT_EQ(folder.uniqueName(u"secimage.gif"), u"secimage100000.gif");
}

// A name as long as a file system takes has no room for a number: its stem loses its end, and
// the copy is made under a name that fits.
TEST_F(Folder, NumberedNamesFitTheFileSystem) {
    epub::epubResourcesFolder folder;
    // 249 characters plus the six of .xhtml make 255, the usual limit for a file name on Linux.
    // The second file needs five more for its number, so the stem is cut to 244: 244 + 5 + 6 = 255
    // again.
    const std::string stem(249, 's');
    const auto first = folder.addResource(source("a/" + stem + ".xhtml"));
    const auto second = folder.addResource(source("b/" + stem + ".xhtml"));
    EXPECT_EQ(u8(first->fileName()), stem + ".xhtml");
    EXPECT_EQ(u8(second->fileName()), std::string(244, 's') + "00002.xhtml");
    EXPECT_EQ(testsupport::readFile(u8(second->fullPath())), "b/" + stem + ".xhtml");
}

TEST_F(Folder, NumberedNameAlreadyTakenIsSkipped) {
    epub::epubResourcesFolder folder;
    // A source that already bears a numbered name takes Part00002.xhtml first. When c/Part.xhtml
    // later needs a number, 2 is occupied and the search goes on to 3; without that check the copy
    // would replace the earlier page.
    const auto early = folder.addResource(source("a/Part00002.xhtml"));
    folder.addResource(source("b/Part.xhtml"));
    const auto later = folder.addResource(source("c/Part.xhtml"));
    EXPECT_EQ(later->fileName(), u"Part00003.xhtml");
    EXPECT_EQ(testsupport::readFile(u8(early->fullPath())), "a/Part00002.xhtml") << "not overwritten";
    EXPECT_EQ(folder.allResources()->size(), 3u);
}

TEST_F(Folder, PagesSortByFileName) {
    epub::epubResourcesFolder folder;
    folder.addResource(source("Part.xhtml"));
    // With Part.xhtml already stored, these four become Part00002 to Part00005. The picture added
    // after them must not show up among the pages.
    for (const char* dir : {"a", "b", "c", "d"}) folder.addResource(source(std::string(dir) + "/Part.xhtml"));
    folder.addResource(source("pic.jpg"));
    const auto sorted = folder.pages(true);
    std::vector<std::u16string> names;
    for (const auto& page : *sorted) names.push_back(page->fileName());
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Part.xhtml", u"Part00002.xhtml", u"Part00003.xhtml",
                                                  u"Part00004.xhtml", u"Part00005.xhtml"}));
    EXPECT_EQ(folder.pageCount(), 5u);

    // The list is taken before the sixth page is added and must still hold five afterwards, so a
    // caller can go through it while the folder grows.
    const auto before = folder.pages(false);
    folder.addResource(source("e/Part.xhtml"));
    EXPECT_EQ(before->size(), 5u) << "a list handed out does not change";
    EXPECT_EQ(folder.pageCount(), 6u);
}

TEST_F(Folder, BadSourcesChangeNothing) {
    const std::string dir = workDir();
    // A directory with a page's extension passes a check by name, so it has to be refused for not
    // being a plain file.
    fs::create_directories(dir + "/folder.html");
    fs::create_symlink(dir + "/nowhere.html", dir + "/dangling.html");
    source("notes.txt");
    source("README");
    source("archive.tar.gz");
    struct Case {
        std::u16string path;
        bool missing;  // epubCantFindFile with the path, else "Can't copy file"
    };
    // The first three rows have nothing at the end of the path: no entry, a link whose target is
    // absent, and an empty path. The others exist but cannot be stored, because the extension is
    // unsupported or missing or because the path is a directory; archive.tar.gz fails on its last
    // extension.
    const Case cases[] = {
        {u16(dir + "/absent.jpg"), true},
        {u16(dir + "/dangling.html"), true},
        {u"", true},
        {u16(dir + "/notes.txt"), false},
        {u16(dir + "/README"), false},
        {u16(dir + "/archive.tar.gz"), false},
        {u16(dir + "/folder.html"), false},
        {u16(dir), false},
    };
    epub::epubResourcesFolder folder;
    for (const auto& c : cases) {
        // Handlers are tried in order, so a missing file is told apart before the more general
        // epubRuntimeException is considered.
        try {
            folder.addResource(c.path);
            ADD_FAILURE() << u8(c.path) << ": no exception";
        } catch (const epub::epubCantFindFile& e) {
            EXPECT_TRUE(c.missing) << u8(c.path);
            EXPECT_EQ(std::u16string(e.message()), c.path);
        } catch (const epub::epubRuntimeException& e) {
            EXPECT_FALSE(c.missing) << u8(c.path);
            EXPECT_EQ(std::u16string(e.message()), u"Can't copy file") << u8(c.path);
        }
    }
    EXPECT_TRUE(folder.allResources()->empty());
    EXPECT_EQ(folder.pageCount(), 0u);
    EXPECT_TRUE(entriesUnder(folder.textPath()).empty());
    EXPECT_TRUE(entriesUnder(folder.imagesPath()).empty());
    // A failed addition must not use up its name: folder.html comes back without a number.
    EXPECT_EQ(folder.uniqueName(u"folder.html"), u"folder.html");
}

TEST_F(Folder, UnreadableSourceIsNotCopied) {
    std::string unreadable = workDir() + "/locked.html";
    // Permission bits do not stop root from reading, so a test run as root needs another kind of
    // unreadable file.
    if (geteuid() != 0) {
        testsupport::writeFile(unreadable, "secret");
        fs::permissions(unreadable, fs::no_perms);
    } else {
        // Root reads any plain file; this kernel file refuses reading even to root.
        fs::create_symlink("/proc/sys/vm/compact_memory", unreadable);
    }
    // Tries the file with a plain open first. If that succeeds, the environment cannot produce the
    // failure and the test would prove nothing.
    if (std::ifstream(unreadable).is_open()) GTEST_SKIP() << "no file here that cannot be read";

    epub::epubResourcesFolder folder;
    try {
        folder.addResource(u16(unreadable));
        FAIL() << "no exception";
    } catch (const epub::epubRuntimeException& e) {
        EXPECT_EQ(std::u16string(e.message()), u"Can't copy file");
    }
    EXPECT_TRUE(folder.allResources()->empty());
    EXPECT_TRUE(entriesUnder(folder.textPath()).empty()) << "no half-copied file";
    EXPECT_EQ(folder.pageCount(), 0u);
}

TEST_F(Folder, BusyLockRefusesTheResource) {
    epub::epubResourcesFolder folder;
    // Shortens the wait for the refusal below, as the lock stays taken for the whole first part of
    // the test.
    folder.setLockTimeout(std::chrono::milliseconds(100));
    const std::u16string page = source("page.html");
    // Another thread takes the folder's own lock and keeps it until release(), so the additions
    // below contend with a real second holder. held() is asserted first because without the lock
    // they would succeed.
    booktest::HeldElsewhere holder([&folder] { return folder.tryLock(); }, [&folder] { folder.unlock(); });
    ASSERT_TRUE(holder.held());

    try {
        folder.addResource(page);
        ADD_FAILURE() << "no exception";
    } catch (const epub::epubCantFindFile&) {
        ADD_FAILURE() << "wrong exception";
    } catch (const epub::epubRuntimeException& e) {
        EXPECT_EQ(std::u16string(e.message()), u"Can't get lock on epub");
    }
    EXPECT_THROW(folder.addResource(u16(workDir() + "/absent.html")), epub::epubCantFindFile)
        << "a missing file is found before the lock";
    EXPECT_TRUE(folder.allResources()->empty());
    EXPECT_TRUE(entriesUnder(folder.textPath()).empty());

    holder.release();
    // The name has no number, so the refused attempt above did not reserve page.html. Adding the
    // same source again as NewCopy then gives page00002.html.
    EXPECT_EQ(folder.addResource(page)->fileName(), u"page.html");
    EXPECT_EQ(folder.addResource(page, epub::epubResourcesFolder::Sharing::NewCopy)->fileName(),
              u"page00002.html")
        << "the lock is released after each addition";
}

TEST_F(Folder, DestructionRemovesFilesLocksAndTree) {
    std::vector<std::u16string> ids;
    // Outlives the folder on purpose, to separate what the folder cleans up from what a resource
    // cleans up itself.
    std::shared_ptr<epub::epubResource> kept;
    {
        epub::epubResourcesFolder folder;
        kept = folder.addResource(source("one.html"));
        ids.push_back(kept->identifier());
        ids.push_back(folder.addResource(source("two.png"))->identifier());
        for (const auto& id : ids) EXPECT_TRUE(booktest::shmHasEntryFor(id));
    }
    EXPECT_TRUE(tempEntries().empty());
    // The folder takes the file away even though a caller still holds the resource.
    EXPECT_FALSE(testsupport::exists(u8(kept->fullPath())));
    // Nobody kept the second resource, so its lock went with the folder. The lock of the first
    // belongs to a resource that is still alive, and is checked only after reset() drops the last
    // reference.
    EXPECT_FALSE(booktest::shmHasEntryFor(ids[1]));
    kept.reset();
    EXPECT_FALSE(booktest::shmHasEntryFor(ids[0]));
}

TEST_F(Folder, FailedAdditionsLeaveNoLockBehind) {
    const std::string dir = workDir();
    // One directory has a page's extension and the other a picture's, so that both kinds of
    // addition fail.
    fs::create_directories(dir + "/folder.html");
    fs::create_directories(dir + "/folder.jpg");
    const int result = booktest::runWithPrivateShm([&dir] {
        epub::epubResourcesFolder folder;
        for (const char* name : {"/folder.html", "/folder.jpg"}) {
            try {
                folder.addResource(u16(dir + name));
                return 100;
            } catch (const epub::epubRuntimeException&) {
            }
        }
        // Counted while the folder is still alive, so a lock left by a failed addition shows up
        // before any destructor could remove it. In the private shared memory the count holds
        // nothing from other processes' use of /dev/shm, and 100 stands well apart from the two
        // entries that could be left.
        return booktest::shmEntryCount();
    });
    if (result == booktest::kIsolationUnavailable) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(result, 0) << "entries left in /dev/shm (100: no exception)";
}

TEST_F(Folder, NoSharedMemoryStopsBeforeCopying) {
    const std::u16string page = source("page.html");
    const int result = booktest::runWithPrivateShm(
        [&page] {
            // Constructed outside the try because making the folder is expected to work without
            // shared memory; the resource's lock is what fails.
            epub::epubResourcesFolder folder;
            try {
                folder.addResource(page);
                return 1;
            } catch (const epub::epubCantGetResourceMutex&) {
            }
            // The lock has to be obtained before the copy starts, so after the exception neither
            // the text folder nor the resource list may hold anything.
            boost::system::error_code error;
            return fs::is_empty(u8(folder.textPath()), error) && folder.allResources()->empty() ? 0 : 2;
        },
        true);
    if (result == booktest::kIsolationUnavailable) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(result, 0) << "1: no exception, 2: something was stored";
}

TEST_F(Folder, TreeThatCannotBeMadeIsTakenAway) {
    const std::string small = workDir() + "/small";
    fs::create_directories(small);
    const int result = booktest::runWithPrivateShm([&small] {
        // Room for the root folder and META-INF only.
        if (!booktest::mountSmallTmpfs(small, "nr_inodes=3")) return booktest::kIsolationUnavailable;
        // tmpfs counts its own top directory as an inode, so of the three allowed two are left:
        // the folder's root and META-INF. Creating OEBPS then fails with the tree half made.
        setenv("TMPDIR", small.c_str(), 1);
        try {
            epub::epubResourcesFolder folder;
            return 1;
        } catch (const epub::epubCantCreateEpub& e) {
            if (std::string(e.what()) != "Can't create folder under user tmp") return 2;
        }
        // A constructor that throws leaves no object to destroy, so it has to remove the partly
        // made tree itself.
        return fs::is_empty(small) ? 0 : 3;
    });
    if (result == booktest::kIsolationUnavailable) GTEST_SKIP() << "no private mounts here";
    EXPECT_EQ(result, 0) << "1: no exception, 2: wrong message, 3: something left behind";
}

TEST_F(Folder, CopyThatRunsOutOfSpaceLeavesNoPartialFile) {
    const std::string small = workDir() + "/small";
    fs::create_directories(small);
    const std::u16string big = u16(workDir() + "/big.html");
    // 1 << 20 bytes is 1 MiB, four times the 256 KiB file system mounted below. The folder tree
    // fits there and the copy starts, but it cannot finish.
    testsupport::writeFile(u8(big), std::string(1 << 20, 'x'));
    const int result = booktest::runWithPrivateShm([&small, &big] {
        if (!booktest::mountSmallTmpfs(small, "size=256k")) return booktest::kIsolationUnavailable;
        setenv("TMPDIR", small.c_str(), 1);
        epub::epubResourcesFolder folder;
        try {
            folder.addResource(big);
            return 1;
        } catch (const epub::epubRuntimeException& e) {
            if (std::u16string(e.message()) != u"Can't copy file") return 2;
        }
        // Looked at while the folder exists, so the failed addition must have removed its partial
        // copy and its lock by itself; the destructor has not run yet.
        if (!fs::is_empty(u8(folder.textPath())) || !folder.allResources()->empty()) return 3;
        return booktest::shmEntryCount() == 0 ? 0 : 4;
    });
    if (result == booktest::kIsolationUnavailable) GTEST_SKIP() << "no private mounts here";
    EXPECT_EQ(result, 0) << "1: no exception, 2: wrong message, 3: partial copy kept, 4: lock left";
}

TEST_F(Folder, CopiesFromAnotherFileSystem) {
    // The temporary directory on a file system of its own, the sources where the test keeps them.
    const std::string other = workDir() + "/other";
    fs::create_directories(other);
    // A long body behind the JPEG signature makes a copy cut short visible. Sources and book lie
    // on different file systems, where neither a hard link nor a rename works, so the bytes have
    // to be copied.
    const std::string photo = testsupport::kJpegStart + std::string(300000, 'j');
    const std::string page = "<html><body><p>x</p></body></html>";
    testsupport::writeFile(workDir() + "/photo.jpg", photo);
    testsupport::writeFile(workDir() + "/page.html", page);
    const std::string work = workDir();
    const int result = booktest::runWithPrivateShm([&] {
        if (!booktest::mountSmallTmpfs(other, "size=4m")) return booktest::kIsolationUnavailable;
        setenv("TMPDIR", other.c_str(), 1);
        epub::epubResourcesFolder folder;
        const auto image = folder.addResource(u16(work + "/photo.jpg"));
        const auto text = folder.addResource(u16(work + "/page.html"));
        if (testsupport::readFile(u8(image->fullPath())) != photo) return 1;
        return testsupport::readFile(u8(text->fullPath())) == page ? 0 : 2;
    });
    if (result == booktest::kIsolationUnavailable) GTEST_SKIP() << "no private mounts here";
    EXPECT_EQ(result, 0) << "1: image not copied whole, 2: page not copied whole";
}

TEST_F(Folder, UnusableTemporaryDirectoryGivesNoFolder) {
    testsupport::writeFile(workDir() + "/plain", "x");
    // Three ways for the root folder to fail: the temporary directory is a plain file, its parent
    // is a plain file, or it is in /proc, where no directory can be made.
    const std::string cases[] = {workDir() + "/plain", workDir() + "/plain/tmp", "/proc"};
    for (const auto& tmpdir : cases) {
        setenv("TMPDIR", tmpdir.c_str(), 1);
        try {
            epub::epubResourcesFolder folder;
            ADD_FAILURE() << tmpdir << ": no exception";
        } catch (const epub::epubCantCreateEpub& e) {
            EXPECT_STREQ(e.what(), "Can't create temp folder");
        }
    }
    // The file standing in the way must be neither replaced nor removed by the failed attempts.
    EXPECT_EQ(testsupport::readFile(workDir() + "/plain"), "x");
}

TEST_F(Folder, MissingTemporaryDirectoryIsMade) {
    // Two levels are absent, missing and tmp inside it, so the parents have to be made as well.
    const std::string tmpdir = workDir() + "/missing/tmp";
    setenv("TMPDIR", tmpdir.c_str(), 1);
    {
        epub::epubResourcesFolder folder;
        EXPECT_EQ(fs::path(u8(folder.rootPath())).parent_path().string(), tmpdir);
        EXPECT_TRUE(fs::is_directory(u8(folder.textPath())));
    }
    // After a successful run the directory named by TMPDIR stays, emptied of the book's tree. It
    // is taken away again only when the root folder could not be made, as the next test shows.
    EXPECT_TRUE(fs::is_directory(tmpdir));
    EXPECT_TRUE(fs::is_empty(tmpdir));
}

TEST_F(Folder, ParentsMadeForAFailedRootAreTakenAway) {
    const std::string small = workDir() + "/small";
    fs::create_directories(small);
    const int result = booktest::runWithPrivateShm([&small] {
        // Room for one folder: the missing temporary directory, not the root inside it.
        if (!booktest::mountSmallTmpfs(small, "nr_inodes=2")) return booktest::kIsolationUnavailable;
        // Of the two inodes one is the mount's top directory, so making a succeeds and making the
        // root inside it fails. The message therefore differs from that of a tree that fails below
        // its root.
        setenv("TMPDIR", (small + "/a").c_str(), 1);
        try {
            epub::epubResourcesFolder folder;
            return 1;
        } catch (const epub::epubCantCreateEpub& e) {
            if (std::string(e.what()) != "Can't create temp folder") return 2;
        }
        // Finding small empty means that a, made on the way, was removed again when the
        // constructor failed.
        return fs::is_empty(small) ? 0 : 3;
    });
    if (result == booktest::kIsolationUnavailable) GTEST_SKIP() << "no private mounts here";
    EXPECT_EQ(result, 0) << "1: no exception, 2: wrong message, 3: something left behind";
}

}  // namespace
