// The sample book of the export tests and the checks of what an export leaves behind.
#include "ExportFixture.h"

#include <boost/filesystem.hpp>
#include <dirent.h>

#include "book/epubHtmlResource.h"
#include "book/epubResource.h"
#include "book/epubResourcesFolder.h"
#include "markup/xhtml/XhtmlParsing.h"
#include "platform/Strings.h"

namespace exporttest {

namespace {

// The headings here end up as expected strings in ExternalReadersTest: "Chapter One" and "A
// Section" must appear both in the text and in the table of contents, so a change of wording has
// to be made there too.
const char firstPage[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>Opening</title></head>"
    "<body><h1>Chapter One</h1><p>It begins.</p><h2>A Section</h2><p>And goes on.</p>"
    "</body></html>";

// Seen from a page in Text/, the image path resolves to Images/secimage.jpg, the name
// ExternalReadersTest looks for among the exported images.
const char secondPage[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>Picture</title></head>"
    "<body><h1>Chapter Two</h1><p><img src=\"../Images/secimage.jpg\" alt=\"picture\"/></p>"
    "</body></html>";

void addPage(epub::epubBook& book, const char* markup) {
    auto page = book.addPage();
    page->setDocument(epub::parseXhtml(markup));
    // A fatal assertion returns from this helper alone, which is why it is void; makeSampleBook
    // carries on and still hands back a book, with the failure recorded.
    ASSERT_NE(page->document(), nullptr);
}

}  // namespace

std::shared_ptr<epub::epubBook> makeSampleBook(const std::u16string& version) {
    auto book = std::make_shared<epub::epubBook>();
    book->addMetadata(u"EPUBVersion", version);
    book->addMetadata(u"title", u"Test Book");
    book->addMetadata(u"creator", u"A. Writer");
    addPage(*book, firstPage);
    addPage(*book, secondPage);
    book->folder().addResource(platform::fromUtf8(fixture("small.jpg")));
    return book;
}

bool libzipIsWriting(const std::string& folder) { return !testsupport::archivesBeingWritten(folder).empty(); }

void addLargeImage(epub::epubBook& book, const std::string& scratchFolder, size_t bytes) {
    const std::string source = scratchFolder + "/large.jpg";
    writeNoiseFile(source, bytes);
    book.folder().addResource(platform::fromUtf8(source));
    // The source file goes as soon as the resource is added, so it can't be mistaken for something
    // the export left behind.
    boost::filesystem::remove(source);
}

std::vector<std::string> resourceIdentifiers(const epub::epubBook& book) {
    std::vector<std::string> identifiers;
    // Kept in a local so that the returned pointer lives through the loop; before C++23 a
    // temporary dereferenced in the range expression would be gone before the first pass.
    const auto resources = book.folder().allResources();
    for (const auto& resource : *resources)
        identifiers.push_back(platform::toUtf8(resource->identifier()));
    return identifiers;
}

// The temporary directory must be completely empty, while /dev/shm is shared with other programs,
// so there a new entry counts only if its name contains one of the identifiers. With an empty list
// /dev/shm is not checked at all.
void ExportTest::expectNothingLeft(const std::vector<std::string>& identifiers) const {
    EXPECT_EQ(tempEntries(), std::vector<std::string>{});
    for (const auto& shm : newShmEntries())
        for (const auto& id : identifiers)
            EXPECT_EQ(shm.find(id), std::string::npos) << "lock left in /dev/shm: " << shm;
}

}  // namespace exporttest
