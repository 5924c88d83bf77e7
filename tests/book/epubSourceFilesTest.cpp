// The registry of source files: one file, however its path is spelled, is one resource or page.
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>

#include "BookTestHelpers.h"
#include "TestSupport.h"
#include "book/epubBook.h"
#include "book/epubHtmlResource.h"
#include "book/epubResource.h"
#include "book/epubResourcesFolder.h"

namespace {

using booktest::u16;

class SourceFiles : public testsupport::PrivateTempTest {
protected:
    std::string write(const std::string& relative, const std::string& bytes) {
        const std::string path = workDir() + "/" + relative;
        testsupport::writeFile(path, bytes);
        return path;
    }
};

// One file, however its path is spelled (., .., a folder link, a second hard link), is one
// resource; another file of the same name is another; a file rewritten since it was copied is
// copied anew.
TEST_F(SourceFiles, EachSourceFileIsOneResource) {
    epub::epubResourcesFolder folder;
    const std::string png = testsupport::namedContent("a.png");
    const std::string picture = write("pics/a.png", png + "first");
    write("other/a.png", png + "second");
    ASSERT_EQ(::symlink((workDir() + "/pics").c_str(), (workDir() + "/alias").c_str()), 0);
    ASSERT_EQ(::link(picture.c_str(), (workDir() + "/other/hard.png").c_str()), 0);

    const auto first = folder.addResource(u16(picture));
    for (const char* spelling : {"pics/./a.png", "other/../pics/a.png", "alias/a.png", "other/hard.png"}) {
        EXPECT_EQ(folder.addResource(u16(workDir() + "/" + spelling)), first) << spelling;
    }
    const auto other = folder.addResource(u16(workDir() + "/other/a.png"));
    EXPECT_NE(other, first);
    EXPECT_EQ(other->fileName(), u"secimage00002.png");

    write("pics/a.png", png + "rewritten, longer");
    const auto rewritten = folder.addResource(u16(picture));
    EXPECT_NE(rewritten, first);
    EXPECT_EQ(testsupport::readFile(booktest::u8(rewritten->fullPath())), png + "rewritten, longer");
    EXPECT_EQ(folder.allResources()->size(), 3u);
}

// A page is found by any spelling of its source path; its own source path is kept with links
// resolved, so that its references are taken as the file system takes them.
TEST_F(SourceFiles, PagesAreFoundByTheirSourceFile) {
    epub::epubBook book;
    const std::string source = write("set/one.html", "<p/>");
    ASSERT_EQ(::symlink((workDir() + "/set").c_str(), (workDir() + "/alias").c_str()), 0);
    const auto page = book.addPage();
    book.folder().sources().rememberPage(u16(workDir() + "/alias/./one.html"), page);

    EXPECT_EQ(book.folder().sources().pageFor(u16(source)), page);
    EXPECT_EQ(book.folder().sources().pageFor(u16(workDir() + "/set/../set/one.html")), page);
    EXPECT_EQ(book.folder().sources().pageFor(u16(workDir() + "/set/two.html")), nullptr);
    EXPECT_EQ(book.folder().sources().pageFor(u16(workDir() + "/set")), nullptr) << "a folder is no page";
    char* real = ::realpath(source.c_str(), nullptr);
    EXPECT_EQ(book.folder().sources().sourceOf(*page), u16(real));
    ::free(real);
    EXPECT_EQ(book.folder().sources().sourceOf(*book.addPage()), u"");
}

}  // namespace
