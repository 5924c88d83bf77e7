// Image pages made from the template cleaned once give the same saved pages, byte for byte, as
// pages whose template is cleaned for each picture.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ImportTestHelpers.h"
#include "book/epubBook.h"
#include "book/epubHtmlResource.h"
#include "book/epubResourcesFolder.h"
#include "import/epubImageResourceImport.h"
#include "support/SavedResources.h"
#include "support/TestSupport.h"

namespace {

using namespace importtest;
using testsupport::readFile;

class ImagePageFastPathTest : public testsupport::PrivateTempTest {};

// Titles with every kind of character: markup and entity look-alikes, controls XML cannot hold,
// white space, accents, CJK, right-to-left, astral characters, noncharacters, a long one.
std::vector<std::string> titles() {
    // The control characters are written in split literals so that the "be" of "bell" and the "e"
    // of "esc" are not read as hex digits. The length 13 covers that whole title, its final escape
    // character included.
    std::vector<std::string> out = {
        "", "Photo", "  spaced  ", "a<b>&c\"d'e", "&nbsp; &amp; &#169; &bogus;", "]]> <!-- x --> <![CDATA[",
        "tab\there\nline\rcr", std::string("nul\x01" "bell\x07" "esc\x1b", 13), "Caf\xC3\xA9 \xE2\x80\x94 \xE6\xB5\xB7",
        "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD8\xB3\xD9\x84\xD8\xA7\xD9\x85", "\xF0\x9F\x93\xB7 \xF0\x9D\x84\x9E",
        "\xEF\xBF\xBE\xEF\xBF\xBF x", "\xC2\xA0no-break\xC2\xA0", "<script>alert(1)</script>", "x\xE2\x80\xA8y",
        std::string(3000, 'w')};
    std::string every;
    for (int c = 0x20; c < 0x7f; ++c) every += static_cast<char>(c);
    out.push_back(every);
    return out;
}

// Builds two books from the same titles and pictures in the same order. One goes through the
// importer; the other parses the template anew for each picture and fills it by hand. With 17
// titles and 5 images, each book ends up with 85 pages.
TEST_F(ImagePageFastPathTest, SavedPagesMatchTheFullPathForEveryTitleAndImageType) {
    const std::string gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff!\xf9\x04\x01\x00\x00\x00\x00,"
                          "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;", 43);
    testsupport::writeFile(workDir() + "/dot.gif", gif);
    testsupport::writeFile(workDir() + "/shape.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"/>");
    testsupport::writeFile(workDir() + "/photo.JPEG", readFile(fixture("small.jpg")));
    const std::vector<std::string> images = {fixture("small.jpg"), fixture("small.png"), workDir() + "/dot.gif",
                                             workDir() + "/shape.svg", workDir() + "/photo.JPEG"};
    auto fast = std::make_shared<epub::epubBook>();
    auto full = std::make_shared<epub::epubBook>();
    std::vector<std::shared_ptr<epub::epubHtmlResource>> fullPages;
    for (const std::string& title : titles()) {
        for (const std::string& image : images) {
            importFile(fast, image, title);
            // The page is added before pageCount is read below, so the count includes it: the
            // first page gets 1, as it does in an import.
            auto page = full->addPage();
            page->setDocument(epub::parseXhtml(epubImport::epubImageResourceImport::pageTemplate));
            auto resource = full->folder().addResource(platform::fromUtf8(image));
            // Pages live in Text and pictures in Images, so the link has to climb one level:
            // "Images/secimage.jpg" becomes "../Images/secimage.jpg".
            epubImport::epubImageResourceImport::fillImagePage(*page, u"../" + resource->relativePath(),
                                                              platform::fromUtf8(title),
                                                              full->folder().pageCount());
            fullPages.push_back(page);
        }
    }
    const auto fastPages = fast->folder().pages(true);
    ASSERT_EQ(fastPages->size(), fullPages.size());
    // The final loop pairs files by path, so both books must have given their pages and images the
    // same names.
    ASSERT_EQ(contents(*fast), contents(*full));
    // The imported pages exist only as documents so far. What is compared below is therefore
    // written by saveResources and not by the import.
    for (const auto& page : *fastPages)
        EXPECT_EQ(readFile(contentFile(*fast, "Text/" + platform::toUtf8(page->fileName()))), "PLACEHOLDER");
    testsupport::saveResources(*fast);
    testsupport::saveResources(*full);
    for (const std::string& path : contents(*fast)) {
        // Images are skipped; only the saved pages are compared.
        if (path.compare(0, 5, "Text/") != 0) continue;
        EXPECT_EQ(readFile(contentFile(*fast, path)), readFile(contentFile(*full, path))) << path;
    }
}

}  // namespace
