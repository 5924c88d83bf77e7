#include <gtest/gtest.h>

#include <memory>

#include "ImportTestHelpers.h"
#include "book/epubBook.h"
#include "export/epubExceptions.h"
#include "import/epubHtmlResourceImport.h"
#include "import/epubJpegResourceImport.h"
#include "import/epubResourceImportFactory.h"
#include "support/TestSupport.h"

namespace {

class ImportFactoryTest : public testsupport::PrivateTempTest {};

TEST_F(ImportFactoryTest, ChoosesTheImporterByTheLastExtensionOnly) {
    struct Case {
        const char16_t* path;
        bool jpeg;
    };
    const Case cases[] = {
        {u"photo.JPG", true},         {u"photo.jpg", true},         {u"dir/photo.Jpeg", true},
        {u"archive.tar.jpg", true},   {u"page.XHTML", false},       {u"page.html", false},
        {u"page.HTM", false},         {u"image.png", false},        {u"notes.txt", false},
        {u"README", false},           {u"photo.jpg.html", false},   {u"photo.jpgx", false},
        {u"dir.jpg/README", false},   {u"/no/such/file.jpg", true}, {u"", false},
    };
    for (const Case& c : cases) {
        epubImport::epubResourceImportFactory factory;
        epubImport::epubResourceImporter* importer = factory.createImporter(c.path);
        ASSERT_NE(importer, nullptr);
        EXPECT_EQ(dynamic_cast<epubImport::epubJpegResourceImport*>(importer) != nullptr, c.jpeg)
            << platform::toUtf8(c.path);
        EXPECT_EQ(dynamic_cast<epubImport::epubHtmlResourceImport*>(importer) != nullptr, !c.jpeg)
            << platform::toUtf8(c.path);
    }
}

TEST_F(ImportFactoryTest, AFailedImportReleasesTheImporterAndItsBook) {
    auto book = std::make_shared<epub::epubBook>();
    std::weak_ptr<epub::epubBook> watch = book;
    {
        epubImport::epubResourceImportFactory factory;
        auto* importer = factory.createImporter(u"/no/such/page.html");
        EXPECT_THROW(importer->importInto(book, u"t"), epub::epubCantReadFile);
        EXPECT_GT(book.use_count(), 1);  // the importer holds the book until it goes
    }
    EXPECT_EQ(book.use_count(), 1);
    book.reset();
    EXPECT_TRUE(watch.expired());
    EXPECT_TRUE(tempEntries().empty());
}

}  // namespace
