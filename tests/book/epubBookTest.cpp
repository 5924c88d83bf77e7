/*
 * Drives epubBook through its public calls and checks what the book then reports and what lies on
 * disk. Much of it goes through addMetadata, which stores ordinary keys as ordered lists of values
 * but treats ResourceRoot, EPUBVersion, Layout and Cover as settings that never show up in
 * metadata(). Tests of a refused value take a copy of the state first, expect an exception with an
 * exact message, and compare the state again afterwards. Tables whose rows stand alone make a new
 * book for each row, while those about settings keep one book, so there the order of the rows
 * matters. The later tests cover page names, failures part way, and what a destroyed book leaves
 * behind.
 */
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <regex>
#include <sys/stat.h>
#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMNodeList.hpp>

#include "BookTestHelpers.h"
#include "TestSupport.h"
#include "Throws.h"
#include "core/IdentifierGenerator.h"
#include "book/epubBook.h"
#include "book/LanguageTag.h"
#include "book/epubResource.h"
#include "core/epubExceptions.h"
#include "book/epubHtmlResource.h"
#include "support/FixturePaths.h"
#include "support/SavedResources.h"

namespace {

using booktest::u16;
using booktest::u8;
namespace fs = boost::filesystem;
using Values = std::vector<std::u16string>;

// The fixture for tests that make books. The base class supplies the private temporary directory
// that tempEntries() lists, so a file found there beside the book's folder came from the test or
// the book, not from another process.
class Book : public testsupport::PrivateTempTest {
protected:
    // The entries of the temporary directory outside the book's own working folder.
    std::vector<std::string> strayEntries(const epub::epubBook& book) const {
        // Entries are compared by name relative to the temporary directory, so only the last
        // component of the working folder's path is wanted here.
        const std::string root = fs::path(u8(book.workingFolderPath())).filename().string();
        std::vector<std::string> stray;
        // Searching backwards from position 0 can match only at the start, which makes rfind a
        // prefix test. The added slash matters: with a root named "ab", the entry "ab/Text"
        // belongs to the book, but a sibling "abc" is still reported as stray.
        for (const auto& entry : tempEntries())
            if (entry != root && entry.rfind(root + "/", 0) != 0) stray.push_back(entry);
        return stray;
    }
};

// Checks a book before anything is added: the form of its identifier, the two default keys, and a
// text folder that exists without waiting for the first page.
TEST_F(Book, NewBookHasItsIdentifierDefaultsAndFolder) {
    epub::epubBook book;
    booktest::expectIdentifierForm(book.identifier());
    const epub::epubBook::Metadata expected = {{u"Publisher", {u"Quillworks"}}, {u"Language", {u"en"}}};
    EXPECT_EQ(book.metadata(), expected);
    EXPECT_EQ(book.workingFolderPath(), book.folder().rootPath());
    EXPECT_TRUE(fs::is_directory(u8(book.folder().textPath())));

    // The second book is made while the first is still alive, so neither the folder nor the
    // identifier can be shared or reused between them.
    epub::epubBook other;
    EXPECT_NE(other.identifier(), book.identifier());
    EXPECT_NE(other.workingFolderPath(), book.workingFolderPath());
    // Made once: pages and metadata other than a CustomID leave it as it was.
    const std::u16string made = book.identifier();
    book.addPage();
    book.addMetadata(u"Title", u"T");
    EXPECT_EQ(book.identifier(), made);
}

// The first character goes to upper case and the rest to lower case, over the key as a whole and
// not word by word: "date of creation" becomes "Date of creation". A leading digit stays and does
// not pass the capital on, so "1ST EDITION" gives "1st edition". An empty key stays empty.
TEST_F(Book, KeysAreNormalised) {
    struct Case {
        std::u16string key;
        std::u16string normalised;
    };
    const Case cases[] = {
        {u"PUBLISHER", u"Publisher"},
        {u"publisher", u"Publisher"},
        {u"ISBN", u"Isbn"},
        {u"date of creation", u"Date of creation"},
        {u"dATE OF cREATION", u"Date of creation"},
        {u"\u00C9DITION", u"\u00C9dition"},  // only ASCII letters change
        {u"\u00E9dition", u"\u00E9dition"},
        {u"1ST EDITION", u"1st edition"},
        {u"x", u"X"},
        {u"", u""},
    };
    for (const auto& c : cases) EXPECT_EQ(epub::epubBook::normaliseKey(c.key), c.normalised) << u8(c.key);
}

// Each row gets a new book, so the defaults are there at the start. Publisher holds one value and
// the last call wins: "A" then "B" leaves "B". Other keys such as Author append and keep
// duplicates, so X, Y, X stays three values, even when the calls spell the key differently.
TEST_F(Book, MetadataAppendsExceptForPublisher) {
    struct Entry {
        std::u16string key;
        std::u16string value;
    };
    struct Case {
        std::vector<Entry> added;
        epub::epubBook::Metadata expected;
    };
    // In the long language row "de" pushes out the default, then "pt-BR" and "en" are appended.
    // The second "en" is dropped, and so is "PT-br", because it matches "pt-BR", whose first
    // spelling stays. The last row shows that an empty value still replaces the default publisher
    // and that an empty key is stored like another.
    const Case cases[] = {
        {{{u"publisher", u"A"}, {u"PUBLISHER", u"B"}},
         {{u"Publisher", {u"B"}}, {u"Language", {u"en"}}}},
        {{{u"author", u"X"}, {u"Author", u"Y"}, {u"AUTHOR", u"X"}},
         {{u"Author", {u"X", u"Y", u"X"}}, {u"Publisher", {u"Quillworks"}}, {u"Language", {u"en"}}}},
        // The first language replaces the default, later ones add to it, a repeated one (in any
        // letter case) is kept once.
        {{{u"language", u"fr"}},
         {{u"Language", {u"fr"}}, {u"Publisher", {u"Quillworks"}}}},
        {{{u"Language", u"de"}, {u"Language", u"pt-BR"}, {u"Language", u"en"}, {u"Language", u"en"},
          {u"LANGUAGE", u"PT-br"}},
         {{u"Language", {u"de", u"pt-BR", u"en"}}, {u"Publisher", {u"Quillworks"}}}},
        {{{u"Publisher", u""}, {u"", u""}, {u"\u00C9DITION", u"2"}},
         {{u"Publisher", {u""}}, {u"", {u""}}, {u"\u00C9dition", {u"2"}}, {u"Language", {u"en"}}}},
    };
    for (const auto& c : cases) {
        epub::epubBook book;
        for (const auto& entry : c.added) book.addMetadata(entry.key, entry.value);
        EXPECT_EQ(book.metadata(), c.expected);
    }
}

// A value that is no language tag is refused with an error naming it, and changes nothing.
TEST_F(Book, LanguageTakesWellFormedTagsOnly) {
    // This book already has a chosen language, so the refusal must leave "de" alone. The fresh
    // book further down covers the other state, where only the default is there to be kept.
    epub::epubBook book;
    book.addMetadata(u"Language", u"de");
    try {
        book.addMetadata(u"Language", u"not a tag");
        ADD_FAILURE() << "accepted";
    } catch (const epub::epubRuntimeException& e) {
        EXPECT_EQ(std::u16string(u"Not a language tag: \"not a tag\""), e.message());
    }
    EXPECT_EQ((std::vector<std::u16string>{u"de"}), *book.metadataValues(u"Language"));
    // A refused first language takes no place in the order either.
    epub::epubBook fresh;
    EXPECT_THROW(fresh.addMetadata(u"language", u"x!"), epub::epubRuntimeException);
    fresh.addMetadata(u"Title", u"T");
    // Had the refused call claimed a place, Language would stand before Title here. It must also
    // still hold the default "en", so the check on the tag has to come before the default is
    // cleared.
    EXPECT_EQ(fresh.metadata(), (epub::epubBook::Metadata{{u"Title", {u"T"}}, {u"Publisher", {u"Quillworks"}},
                                                          {u"Language", {u"en"}}}));
}

// The keys come in the order the calls first set each, whatever their names; a default takes
// the place of the call that first set it, and the defaults left come last.
TEST_F(Book, MetadataFollowsTheOrderOfTheCalls) {
    struct Case {
        std::vector<std::pair<std::u16string, std::u16string>> added;
        std::vector<std::u16string> keys;
    };
    // A key's place is fixed by its first call, and later calls change only its values. In the row
    // with two publishers, "P" puts Publisher between Title and Author; "Q" and the later "title"
    // move nothing, and Language, never set, follows as the one default left.
    const Case cases[] = {
        {{}, {u"Publisher", u"Language"}},
        {{{u"Title", u"T"}, {u"Author", u"A"}, {u"Subject", u"S"}},
         {u"Title", u"Author", u"Subject", u"Publisher", u"Language"}},
        {{{u"Subject", u"S"}, {u"Author", u"A"}, {u"Title", u"T"}},
         {u"Subject", u"Author", u"Title", u"Publisher", u"Language"}},
        {{{u"Language", u"de"}, {u"Title", u"T"}, {u"Publisher", u"P"}, {u"Author", u"A"}},
         {u"Language", u"Title", u"Publisher", u"Author"}},
        {{{u"Title", u"T"}, {u"Publisher", u"P"}, {u"Author", u"A"}, {u"Publisher", u"Q"}, {u"title", u"U"}},
         {u"Title", u"Publisher", u"Author", u"Language"}},
        {{{u"Author", u"A"}, {u"Language", u"fr"}, {u"Language", u"de"}, {u"CustomID", u"X"}},
         {u"Author", u"Language", u"Customid", u"Publisher"}},
    };
    for (const auto& c : cases) {
        epub::epubBook book;
        for (const auto& entry : c.added) book.addMetadata(entry.first, entry.second);
        std::vector<std::u16string> keys;
        for (const auto& entry : book.metadata()) {
            keys.push_back(entry.first);
            // This compares addresses, not contents: metadataValues must hand out the very list
            // that metadata() holds, not a copy with equal values.
            EXPECT_EQ(book.metadataValues(entry.first), &entry.second) << u8(entry.first);
        }
        EXPECT_EQ(keys, c.keys);
    }
}

// A resource root is no metadata: the book keeps the folder with its links resolved, and a
// value that names no folder is refused with an error naming it.
TEST_F(Book, ResourceRootsAreFoldersNotMetadata) {
    epub::epubBook book;
    const epub::epubBook::Metadata before = book.metadata();
    fs::create_directories(workDir() + "/real/sub");
    fs::create_symlink(workDir() + "/real", workDir() + "/alias");
    testsupport::writeFile(workDir() + "/file", "");
    // The path goes through the link and back up: alias leads to real, and sub/.. returns to it,
    // so the folder kept is workDir()/real. The key in capitals shows that settings are matched
    // after normalising, as metadata keys are.
    book.addMetadata(u"RESOURCEROOT", u16(workDir() + "/alias/sub/.."));
    for (const std::string& bad : {std::string(), workDir() + "/missing", workDir() + "/file"}) {
        try {
            book.addMetadata(u"ResourceRoot", u16(bad));
            ADD_FAILURE() << "accepted " << bad;
        } catch (const epub::epubRuntimeException& e) {
            EXPECT_EQ(u"Not a folder: \"" + u16(bad) + u"\"", e.message());
        }
    }
    // Exactly one root is left after three refusals. The expected path is made canonical as well,
    // since the temporary directory may itself be reached through a link.
    EXPECT_EQ(book.resourceRoots(), Values{u16(fs::canonical(workDir() + "/real").string())});
    EXPECT_EQ(book.metadata(), before);
}

// The version is no metadata: "2" or "3" in any key case, chosen before the first page, since
// what a page brings in is decided when it is imported; any other value is refused by name.
TEST_F(Book, VersionIsChosenBeforeTheFirstPage) {
    epub::epubBook book;
    const epub::epubBook::Metadata before = book.metadata();
    EXPECT_EQ(book.version(), epub::EpubVersion::Epub2);
    book.addMetadata(u"EPUBVERSION", u"3");
    EXPECT_EQ(book.version(), epub::EpubVersion::Epub3);
    book.addMetadata(u"epubversion", u"2");
    EXPECT_EQ(book.version(), epub::EpubVersion::Epub2);
    // The value is matched as text, not as a number, and is not trimmed: "3.0" and " 3" are both
    // refused. The message quotes the value as given, so the blank can be seen in it.
    const std::pair<std::u16string, std::u16string> refused[] = {
        {u"4", u"Not an EPUB version: \"4\" (the versions are 2 and 3)"},
        {u"3.0", u"Not an EPUB version: \"3.0\" (the versions are 2 and 3)"},
        {u" 3", u"Not an EPUB version: \" 3\" (the versions are 2 and 3)"},
        {u"", u"Not an EPUB version: \"\" (the versions are 2 and 3)"},
    };
    for (const auto& [value, message] : refused) {
        try {
            book.addMetadata(u"EPUBVersion", value);
            ADD_FAILURE() << "accepted " << u8(value);
        } catch (const epub::epubRuntimeException& e) {
            EXPECT_EQ(message, e.message());
        }
    }
    book.addPage();
    // Only a change is refused once a page exists. Naming the current version again is accepted,
    // so a script may repeat the setting without an error.
    book.addMetadata(u"EPUBVersion", u"2");  // the version it has
    try {
        book.addMetadata(u"EPUBVersion", u"3");
        ADD_FAILURE() << "changed after a page";
    } catch (const epub::epubRuntimeException& e) {
        EXPECT_EQ(u"EPUBVersion \"3\" comes too late: it must be set before the first page", std::u16string(e.message()));
    }
    EXPECT_EQ(book.version(), epub::EpubVersion::Epub2);
    EXPECT_EQ(book.metadata(), before);
}

// The layout is no metadata: "fixed" needs an EPUB 3 book, chosen before it, and keeps it one;
// "reflowable" goes in either version; anything else is refused by name. Each refusal leaves
// the book as it was.
TEST_F(Book, FixedLayoutNeedsAndKeepsEpub3) {
    struct Step {
        const char16_t* key;
        const char16_t* value;
        const char16_t* refusal;  // null: taken
    };
    // One book goes through these steps in order, and each relies on the state left by those
    // before it. "fixed" is refused at first because the book is still EPUB 2, and accepted after
    // the version is set to 3. From then on version 2 is refused, until the layout is back to
    // reflowable and the same call goes through. Keys may be in any letter case, but values may
    // not: "Fixed" is refused.
    const Step steps[] = {
        {u"Layout", u"fixed", u"Layout \"fixed\" needs an EPUB 3 book: set EPUBVersion \"3\" before it"},
        {u"LAYOUT", u"reflowable", nullptr},
        {u"Layout", u"Fixed", u"Not a layout: \"Fixed\" (the layouts are fixed and reflowable)"},
        {u"Layout", u"pre-paginated", u"Not a layout: \"pre-paginated\" (the layouts are fixed and reflowable)"},
        {u"EPUBVersion", u"3", nullptr},
        {u"layout", u"fixed", nullptr},
        {u"EPUBVersion", u"2",
         u"EPUBVersion \"2\" cannot hold the fixed layout set before: Layout \"fixed\" needs EPUB 3"},
        {u"Layout", u"reflowable", nullptr},
        {u"EPUBVersion", u"2", nullptr},
    };
    epub::epubBook book;
    const epub::epubBook::Metadata before = book.metadata();
    for (const Step& step : steps) {
        SCOPED_TRACE(u8(step.key) + " " + u8(step.value));
        // Read before the step, because the values a refusal must preserve differ from row to row.
        const epub::epubBook::Layout layout = book.layout();
        const epub::EpubVersion version = book.version();
        try {
            book.addMetadata(step.key, step.value);
            EXPECT_EQ(step.refusal, nullptr) << "accepted";
        } catch (const epub::epubRuntimeException& e) {
            // ASSERT ends the test here if a step that should be taken was refused. Going on would
            // build a string from the null refusal on the next line.
            ASSERT_NE(step.refusal, nullptr) << u8(e.message());
            EXPECT_EQ(std::u16string(step.refusal), std::u16string(e.message()));
            EXPECT_EQ(book.layout(), layout);
            EXPECT_EQ(book.version(), version);
        }
    }
    EXPECT_EQ(book.layout(), epub::epubBook::Layout::Reflowable);
    EXPECT_EQ(book.metadata(), before);
}

// A cover is checked when the script names it; what it cannot be is refused, naming the file and
// why, and the book is as it was: no cover, nothing copied, no metadata.
TEST_F(Book, CoverMustBeAPictureTheBookCanCarry) {
    const std::string dir = workDir();
    testsupport::writeFile(dir + "/cover.png", testsupport::readFile(testsupport::fixture("small.png")));
    testsupport::writeFile(dir + "/text.jpg", "not a picture at all");
    // Real JPEG bytes under a name that is no picture's, the reverse of text.jpg. Together they
    // show that name and contents must both pass.
    testsupport::writeFile(dir + "/picture.txt", testsupport::readFile(testsupport::fixture("small.jpg")));
    // "BM" is how a BMP file begins, so the bytes are recognised although the name says PNG. The
    // refusal rests on the contents, not on the extension.
    testsupport::writeFile(dir + "/bitmap.png", "BM" + std::string(64, '\0'));
    fs::create_directories(dir + "/folder.jpg");
    // Opening a pipe that has no writer blocks, so a check that read the bytes before looking at
    // the kind of file would hang the test here.
    mkfifo((dir + "/pipe.jpg").c_str(), 0600);
    // Files under /proc report themselves as regular files, so the test for regular files that
    // stops the pipe does not stop this one. The link also hides the location unless it is
    // followed.
    fs::create_symlink("/proc/self/environ", dir + "/environ.jpg");
    const std::pair<std::string, std::string> refused[] = {
        {dir + "/missing.jpg", "no such file"},
        {"", "no such file"},
        {dir + "/folder.jpg", "a folder, not a picture"},
        {dir + "/pipe.jpg", "not a regular file"},
        {dir + "/environ.jpg", "a file of the system, not a picture"},
        {dir + "/text.jpg", "its bytes are not those of a picture"},
        {dir + "/picture.txt", "its name is no picture's (.jpg, .jpeg, .png, .gif, .svg)"},
        {dir + "/bitmap.png", "BMP pictures go into no book without a fallback"},
    };
    epub::epubBook book;
    const epub::epubBook::Metadata before = book.metadata();
    for (const auto& [path, why] : refused) {
        try {
            book.addMetadata(u"Cover", u16(path));
            ADD_FAILURE() << "accepted " << path;
        } catch (const epub::epubRuntimeException& e) {
            EXPECT_EQ("Can't make \"" + path + "\" the cover: " + why, platform::toUtf8(e.message()));
        }
        EXPECT_EQ(book.cover(), nullptr) << path;
    }
    EXPECT_EQ(book.metadata(), before);
    EXPECT_TRUE(book.folder().allResources()->empty());

    // The last choice counts, and goes in when the cover is placed, once, with its page first.
    book.addMetadata(u"Cover", u16(dir + "/cover.png"));
    book.addMetadata(u"COVER", u16(testsupport::fixture("tiny.jpg")));
    book.addPage();
    book.placeCover();
    book.placeCover();
    ASSERT_NE(book.cover(), nullptr);
    EXPECT_EQ(book.cover()->image()->relativePath(), u"Images/secimage.jpg");
    // The three are the picture, its page and the page added above. A second placeCover that did
    // its work again would raise the count, and a copy of the earlier cover.png would too.
    EXPECT_EQ(book.folder().allResources()->size(), 3u);
    const auto pages = book.folder().pages(true);
    // The cover's page comes first although the other page was added before it, so placing the
    // cover puts its page at the front and does not append it.
    EXPECT_EQ(pages->front(), book.cover()->page());
    EXPECT_EQ(pages->front()->relativePath(), u"Text/Cover.xhtml");
    EXPECT_EQ(book.metadata(), before);
}

TEST(LanguageTag, FollowsTheSyntaxOfBcp47) {
    // Besides the usual language, script, region and variant, these include a tag that is wholly
    // private ("x-whatever"), old registered forms that fit no general pattern ("i-klingon") and
    // extensions with several parts. They need no book, so this is a plain TEST without the
    // fixture.
    for (const char16_t* tag :
         {u"en", u"de-DE", u"pt-BR", u"EN-us", u"zh-Hant-TW", u"sr-Latn-RS", u"es-419", u"de-CH-1901",
          u"sl-rozaj-biske", u"en-US-u-islamcal", u"en-a-bbb-x-a-ccc", u"x-whatever", u"i-klingon",
          u"zh-min-nan", u"zh-yue-HK", u"hak", u"qaa", u"tlh"})
        EXPECT_TRUE(epub::isLanguageTag(tag)) << platform::toUtf8(tag);
    // Several of these fail by a narrow margin. "en-a", "en-US-u" and "en-US-x" end in a single
    // letter that must be followed by something; "abcdefghi-en" begins with nine letters where
    // eight is the limit; "de-1" has a part too short to be a region or a variant.
    for (const char16_t* tag :
         {u"", u"english!", u"not a tag", u"e", u"en-", u"-en", u"en--US", u"en_US", u"toolongtag",
          u"en-US-x", u"en-a", u"de-1", u"123", u"en-é", u"x", u"en-US-u", u"abcdefghi-en"})
        EXPECT_FALSE(epub::isLanguageTag(tag)) << platform::toUtf8(tag);
}

TEST_F(Book, FirstCustomIdNamesTheIdentifier) {
    struct Case {
        std::vector<std::pair<std::u16string, std::u16string>> added;
        std::u16string namedBy;  // empty: the identifier stays random
    };
    // The first CustomID decides and later ones leave the identifier alone, whatever the letter
    // case of the key. In the last row the blank makes "Custom ID" another key, which is stored as
    // ordinary metadata, so the identifier made with the book stays.
    const Case cases[] = {
        {{{u"CustomID", u"ABC-123"}}, u"ABC-123"},
        {{{u"customid", u"ABC-123"}, {u"CUSTOMID", u"later"}}, u"ABC-123"},
        {{{u"Title", u"T"}, {u"CustomId", u"x"}, {u"CustomID", u"y"}}, u"x"},
        {{{u"Custom ID", u"ABC-123"}, {u"Isbn", u"978"}}, u""},
    };
    for (const auto& c : cases) {
        epub::epubBook book;
        const std::u16string random = book.identifier();
        for (const auto& entry : c.added) book.addMetadata(entry.first, entry.second);
        if (c.namedBy.empty()) {
            EXPECT_EQ(book.identifier(), random);
        } else {
            // The expected identifier is worked out again from the name alone, so nameIdentifier
            // has to give the same result for the same text each time.
            EXPECT_EQ(book.identifier(), epub::nameIdentifier(c.namedBy)) << u8(c.namedBy);
        }
    }
}

TEST_F(Book, PagesStartAsPlaceholdersUnderUniqueNames) {
    epub::epubBook book;
    std::vector<std::shared_ptr<epub::epubHtmlResource>> pages;
    for (int i = 0; i < 3; ++i) pages.push_back(book.addPage());

    // The first page takes the plain name, and numbering starts at 2 with the second, so there is
    // no Part00001.xhtml. The names are appended directly to textPath(), which therefore has to
    // end in a slash.
    const char16_t* names[] = {u"Part.xhtml", u"Part00002.xhtml", u"Part00003.xhtml"};
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(pages[i]);
        EXPECT_EQ(pages[i]->fullPath(), book.folder().textPath() + names[i]);
        EXPECT_EQ(testsupport::readFile(u8(pages[i]->fullPath())), "PLACEHOLDER");
        EXPECT_EQ(pages[i]->kind(), epub::ResourceKind::Page);
        EXPECT_EQ(pages[i]->document(), nullptr);
    }
    EXPECT_EQ(book.folder().pageCount(), 3u);
    EXPECT_EQ(book.folder().pages(true)->front(), pages[0]);
    EXPECT_TRUE(strayEntries(book).empty());
}

TEST_F(Book, WholeLifeLeavesNothingBehind) {
    testsupport::writeFile(workDir() + "/pic.png", testsupport::namedContent("pic.png"));
    std::vector<std::u16string> ids;
    {
        epub::epubBook book;
        book.addPage();
        book.addPage();
        book.folder().addResource(u16(workDir() + "/pic.png"));
        book.addMetadata(u"Title", u"T");
        testsupport::saveResources(book);
        const auto resources = book.folder().allResources();
        // Only the identifiers outlive the block. The book is destroyed at its end, and they are
        // then used to look for shared memory entries that should be gone.
        for (const auto& resource : *resources) ids.push_back(resource->identifier());
        // Two pages and one picture. The count is asserted because with an empty list the loops
        // over ids would pass without checking anything.
        ASSERT_EQ(ids.size(), 3u);
        for (const auto& id : ids) EXPECT_TRUE(booktest::shmHasEntryFor(id)) << u8(id);
    }
    for (const auto& id : ids) EXPECT_FALSE(booktest::shmHasEntryFor(id)) << u8(id);
    EXPECT_TRUE(tempEntries().empty());

    // The checks above find only entries that carry a known identifier. Counting in a private
    // /dev/shm also catches entries under other names, without those of other processes getting
    // in. The inner block matters: the count has to be taken after the book is destroyed.
    const int result = booktest::runWithPrivateShm([] {
        {
            epub::epubBook book;
            book.addPage();
            book.addPage();
            testsupport::saveResources(book);
        }
        return booktest::shmEntryCount();
    });
    // Where the private /dev/shm cannot be set up, the test ends here and rests on the checks by
    // identifier.
    if (result == booktest::kIsolationUnavailable) return;
    EXPECT_EQ(result, 0) << "entries left in a private /dev/shm";
}

TEST_F(Book, UnusableTemporaryDirectoryGivesNoBook) {
    testsupport::writeFile(workDir() + "/plain", "x");
    // The first value names a plain file and the second a path below that file, where no directory
    // can be created. The variable is set before the book is constructed, since the constructor is
    // what must raise.
    for (const auto& tmpdir : {workDir() + "/plain", workDir() + "/plain/tmp"}) {
        setenv("TMPDIR", tmpdir.c_str(), 1);
        try {
            epub::epubBook book;
            ADD_FAILURE() << tmpdir << ": no exception";
        } catch (const epub::epubCantCreateEpub& e) {
            EXPECT_STREQ(e.what(), "Can't create temp folder");
        }
    }
    EXPECT_EQ(testsupport::readFile(workDir() + "/plain"), "x");
}

TEST_F(Book, FailedPagesAddNothingAndLeaveNothing) {
    epub::epubBook book;

    // The text folder cannot take a file: a plain file stands in its place.
    std::string text = u8(book.folder().textPath());
    // With its trailing slash the path could only name a folder, and the plain file that is to
    // replace it could not be written.
    if (!text.empty() && text.back() == '/') text.pop_back();
    boost::filesystem::remove_all(text);
    testsupport::writeFile(text, "x");
    try {
        book.addPage();
        ADD_FAILURE() << "no exception";
    } catch (const epub::epubCantWriteFile& e) {
        // The message is the path of the page that failed, under the first free name.
        EXPECT_EQ(u8(e.message()), text + "/Part.xhtml");
    }
    EXPECT_EQ(testsupport::readFile(text), "x");
    boost::filesystem::remove(text);
    // The folder is put back so that the next failure can come only from the lock, and so that the
    // last addPage can succeed.
    boost::filesystem::create_directory(text);

    // The folder is busy.
    book.folder().setLockTimeout(std::chrono::milliseconds(50));
    {
        booktest::HeldElsewhere holder([&book] { return book.folder().tryLock(); },
                                       [&book] { book.folder().unlock(); });
        // Without the lock really held, addPage would succeed and the case would show nothing. The
        // short timeout set above keeps the wait for the busy folder brief.
        ASSERT_TRUE(holder.held());
        try {
            book.addPage();
            ADD_FAILURE() << "no exception";
        } catch (const epub::epubRuntimeException& e) {
            EXPECT_EQ(std::u16string(e.message()), u"Can't get lock on epub");
        }
        EXPECT_TRUE(strayEntries(book).empty());
    }

    EXPECT_EQ(book.folder().pageCount(), 0u);
    EXPECT_TRUE(book.folder().allResources()->empty());
    // The two failed attempts used up no name: the first page that succeeds is still Part.xhtml
    // and not Part00002.xhtml, and the book remains usable.
    EXPECT_EQ(book.addPage()->fileName(), u"Part.xhtml");
}

}  // namespace
