// An addition to the book that is not committed is taken back whole: files, names, source records.
#include "book/epubBookAddition.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <string>
#include <vector>

#include "BookTestHelpers.h"
#include "TestSupport.h"
#include "book/epubBook.h"
#include "book/epubResource.h"

namespace {

using booktest::u16;
using booktest::u8;

class BookAddition : public testsupport::PrivateTempTest {
protected:
    std::u16string source(const std::string& name) const {
        testsupport::writeFile(workDir() + "/" + name, testsupport::namedContent(name));
        return u16(workDir() + "/" + name);
    }
    // The resources in the order the book lists them (the manifest's order), and the files.
    static std::vector<std::string> listing(epub::epubBook& book) {
        std::vector<std::string> out;
        const auto resources = book.folder().allResources();
        for (const auto& resource : *resources) out.push_back(u8(resource->relativePath()));
        for (boost::filesystem::recursive_directory_iterator it(u8(book.folder().contentPath())), end; it != end; ++it)
            if (boost::filesystem::is_regular_file(it->path())) out.push_back("file " + it->path().filename().string());
        return out;
    }
};

// What an addition that is not committed added goes, files and names with it: the book lists
// the same resources in the same order (the manifest's), and the next additions get the names
// they would have had.
TEST_F(BookAddition, AnAdditionNotCommittedLeavesTheBookAsItWas) {
    epub::epubBook book;
    for (int i = 0; i < 9; ++i) book.addPage();
    book.folder().addResource(source("a.png"));
    const std::vector<std::string> before = listing(book);
    {
        epub::epubBookAddition addition(book);
        for (int i = 0; i < 100; ++i) book.addPage();  // many more than the book had
        book.folder().addResource(source("b.png"));
        book.folder().addResource(source("page.html"));
    }
    EXPECT_EQ(listing(book), before);
    EXPECT_EQ(book.folder().pageCount(), 9u);
    {
        epub::epubBookAddition addition(book);
        book.addPage();
        book.folder().addResource(source("b.png"));
        addition.commit();
    }
    const auto paths = book.folder().relativePaths();
    EXPECT_EQ(std::vector<std::u16string>(paths->end() - 3, paths->end()),
              (std::vector<std::u16string>{u"Text/Part00008.xhtml", u"Text/Part00009.xhtml", u"Text/Part00010.xhtml"}));
    EXPECT_EQ(std::vector<std::u16string>(paths->begin(), paths->begin() + 2),
              (std::vector<std::u16string>{u"Images/secimage.png", u"Images/secimage00002.png"}));
    EXPECT_EQ(book.folder().pageCount(), 10u);
}

// The registry of source files forgets what was taken back, and keeps what was there before: a
// file added again is copied anew, a file shared with an earlier page stays.
TEST_F(BookAddition, TheSourceFilesForgetWhatWasTakenBack) {
    epub::epubBook book;
    const std::u16string kept = source("kept.png");
    const std::u16string dropped = source("dropped.png");
    const auto before = book.folder().addResource(kept);
    {
        epub::epubBookAddition addition(book);
        EXPECT_EQ(book.folder().addResource(kept), before);
        book.folder().addResource(dropped);
    }
    EXPECT_EQ(book.folder().sources().resourceFor(kept), before);
    EXPECT_EQ(book.folder().sources().resourceFor(dropped), nullptr);
    const auto again = book.folder().addResource(dropped);
    EXPECT_TRUE(testsupport::exists(u8(again->fullPath())));
    EXPECT_EQ(listing(book).size(), 4u);  // two resources, two files
}

}  // namespace
