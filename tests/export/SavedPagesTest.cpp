// The pages saved before the package is written: each page with a document deflated as the archive
// takes it, under its lock; a page whose lock another holder keeps fails the saving, naming it.
#include <boost/interprocess/sync/named_mutex.hpp>

#include <chrono>
#include <string>

#include "ExportFixture.h"
#include "support/BookTestHelpers.h"
#include "support/Throws.h"
#include "book/epubHtmlResource.h"
#include "book/epubResourcesFolder.h"
#include "core/epubExceptions.h"
#include "export/EntryCompression.h"
#include "export/SavedPages.h"
#include "markup/xhtml/XhtmlParsing.h"
#include "platform/Strings.h"

namespace {

class SavedPagesTest : public exporttest::ExportTest {};

TEST_F(SavedPagesTest, APageHeldElsewhereFailsTheSavingThenIsSavedOnceLetGo) {
    for (const unsigned workers : {0u, 3u}) {
        SCOPED_TRACE(std::to_string(workers) + " workers");
        epub::epubBook book;
        const auto page = book.addPage();
        page->setDocument(epub::parseXhtml("<html><head><title>T</title></head><body><p>Hello</p></body></html>"));
        ASSERT_NE(page->document(), nullptr);
        const auto placeholder = book.addPage();
        const std::string file = platform::toUtf8(page->fullPath());
        page->setLockTimeout(std::chrono::milliseconds(100));
        book.readyPagesForSaving();
        {
            boost::interprocess::named_mutex other(boost::interprocess::open_only,
                                                   platform::toUtf8(page->identifier()).c_str());
            booktest::HeldElsewhere holder([&other] { other.lock(); return true; }, [&other] { other.unlock(); });
            epub::SavedPages pages(book.folder(), workers);
            EXPECT_TRUE(testsupport::throwsWith<epub::epubCantGetResourceMutex>(
                [&pages] { pages.save({}); }, "Can't get the lock of " + file + ": another process holds it"));
        }

        epub::SavedPages pages(book.folder(), workers);
        pages.save({});
        // A page without a document goes into the book as its file holds it.
        EXPECT_EQ(pages.find(placeholder->fullPath()), nullptr);
        const epub::SavedPages::Page* saved = pages.find(page->fullPath());
        ASSERT_NE(saved, nullptr);
        const std::optional<std::string> bytes = page->savedBytes();
        ASSERT_TRUE(bytes);
        EXPECT_EQ(bytes->rfind("\xEF\xBB\xBF", 0), 0u) << *bytes;
        EXPECT_NE(bytes->find("Hello"), std::string::npos) << *bytes;
        epub::DeflatedData expected;
        ASSERT_TRUE(epub::deflateData(*bytes, expected, {}));
        EXPECT_EQ(saved->size, expected.size);
        EXPECT_EQ(saved->crc, expected.crc);
        ASSERT_EQ(saved->compressedSize, expected.bytes.size());
        std::string deflated(expected.bytes.size(), '\0');
        EXPECT_TRUE(pages.read(*saved, 0, &deflated[0], deflated.size()));
        EXPECT_EQ(deflated, expected.bytes);
        // The page file itself is left as it was: the archive takes the page from the saved data.
        EXPECT_EQ(testsupport::readFile(file), "PLACEHOLDER");

        ASSERT_TRUE(page->tryLock()) << "saving gives the lock back";
        page->unlock();
    }
}

}  // namespace
