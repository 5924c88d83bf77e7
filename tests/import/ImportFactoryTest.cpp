/*
 * Checks which importer the factory picks for a path and what a failed import leaves behind. The
 * factory owns the importer it returns, so the pointer is good only while the factory lives. The
 * first test looks at nothing but the type of the importer; the other two run imports that must
 * throw, then inspect the book.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "ImportTestHelpers.h"
#include "book/epubBook.h"
#include "core/epubExceptions.h"
#include "import/epubHtmlResourceImport.h"
#include "import/epubImageResourceImport.h"
#include "import/epubResourceImportFactory.h"
#include "support/TestSupport.h"

namespace {

class ImportFactoryTest : public testsupport::PrivateTempTest {};

TEST_F(ImportFactoryTest, ChoosesTheImporterByTheLastExtensionOnly) {
    struct Case {
        const char16_t* path;
        bool image;
    };
    // Only the text of the path counts, so a file that does not exist still gets an importer. A
    // dot in a folder name is no extension: "dir.jpg/README" goes to the HTML importer, as does
    // any path here without an image extension, even the empty one. "scan.bmp" does get the image
    // importer, which refuses it only when it imports.
    const Case cases[] = {
        {u"photo.JPG", true},         {u"photo.jpg", true},         {u"dir/photo.Jpeg", true},
        {u"archive.tar.jpg", true},   {u"page.XHTML", false},       {u"page.html", false},
        {u"page.HTM", false},         {u"image.png", true},         {u"notes.txt", false},
        {u"a.GIF", true},             {u"a.svg", true},             {u"scan.bmp", true},
        {u"scan.tiff", true},
        {u"README", false},           {u"photo.jpg.html", false},   {u"photo.jpgx", false},
        {u"dir.jpg/README", false},   {u"/no/such/file.jpg", true}, {u"", false},
    };
    for (const Case& c : cases) {
        epubImport::epubResourceImportFactory factory;
        epubImport::epubResourceImporter* importer = factory.createImporter(c.path);
        ASSERT_NE(importer, nullptr);
        EXPECT_EQ(dynamic_cast<epubImport::epubImageResourceImport*>(importer) != nullptr, c.image)
            << platform::toUtf8(c.path);
        EXPECT_EQ(dynamic_cast<epubImport::epubHtmlResourceImport*>(importer) != nullptr, !c.image)
            << platform::toUtf8(c.path);
    }
}

TEST_F(ImportFactoryTest, AFailedImportReleasesTheImporterAndItsBook) {
    auto book = std::make_shared<epub::epubBook>();
    // A weak pointer does not keep the book alive, so it can tell whether anyone else still does.
    std::weak_ptr<epub::epubBook> watch = book;
    {
        epubImport::epubResourceImportFactory factory;
        auto* importer = factory.createImporter(u"/no/such/page.html");
        // A missing page is reported as unreadable, whereas a missing picture raises
        // epubCantFindFile.
        EXPECT_THROW(importer->importInto(book, u"t"), epub::epubCantReadFile);
        EXPECT_EQ(book->folder().allResources()->size(), 0u);
    }
    // The factory took its importer with it, and the importer its hold on the book.
    book.reset();
    EXPECT_TRUE(watch.expired());
    EXPECT_TRUE(tempEntries().empty());
}

// Another holder of the folder lock makes both importers fail before they add anything.
TEST_F(ImportFactoryTest, AHeldFolderLockAddsNothing) {
    const std::string html = workDir() + "/page.html";
    const std::string jpeg = workDir() + "/photo.jpg";
    testsupport::writeFile(html, "<html><head><title>T</title></head><body><p>x</p></body></html>");
    testsupport::writeFile(jpeg, testsupport::readFile(importtest::fixture("small.jpg")));
    for (const std::string& path : {html, jpeg}) {
        SCOPED_TRACE(path);
        auto book = std::make_shared<epub::epubBook>();
        // Keeps the test short: each import gives up on the lock after 50 ms.
        book->folder().setLockTimeout(std::chrono::milliseconds(50));
        // Two signals keep the threads in step: locked tells the test that the lock is taken, and
        // release tells the holder to let go. The holder both takes and frees the lock, so the two
        // calls stay on one thread.
        std::promise<bool> locked;
        std::promise<void> release;
        std::thread holder([&] {
            const bool got = book->folder().tryLock();
            locked.set_value(got);
            if (!got) return;
            release.get_future().wait();
            book->folder().unlock();
        });
        const bool held = locked.get_future().get();
        EXPECT_TRUE(held);
        try {
            // Without the lock the import would succeed and prove nothing, so it is skipped and
            // the failure below is recorded.
            if (held) importtest::importFile(book, path, "Photo");
            ADD_FAILURE() << "no exception";
        } catch (const epub::epubRuntimeException& e) {
            EXPECT_EQ(platform::toUtf8(e.message()), "Can't get lock on epub");
        }
        // This must come before join, since the holder waits for it and would never end.
        release.set_value();
        holder.join();
        EXPECT_TRUE(importtest::contents(*book).empty());
    }
}

}  // namespace
