#include "ExportFixture.h"
#include "export/epubExporter.h"
#include "export/epubExportingFactory.h"

namespace {

class ExportingFactoryTest : public exporttest::ExportTest {};

TEST_F(ExportingFactoryTest, ChoosesByFileNameExtension) {
    struct Case {
        std::u16string target;
        bool exporter;
    };
    const Case cases[] = {
        {u"/out/book.epub", true},     {u"/out/BOOK.EPUB", true},
        {u"/out/a.b.Epub", true},      {u"book.epub", true},
        {u"/out/book.epub.tmp", false}, {u"/out/book.zip", false},
        {u"/out/book", false},         {u"/out/book.", false},
        {u"/out/shelf.epub/book", false}, {u"", false},
    };
    auto book = std::make_shared<epub::epubBook>();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.target.begin(), c.target.end()));
        epub::epubExportingFactory factory;
        const long before = book.use_count();
        auto exporter = factory.createExporter(c.target, book);
        EXPECT_EQ(exporter != nullptr, c.exporter);
        if (c.exporter) {
            EXPECT_NE(dynamic_cast<epub::epubExporter*>(exporter.get()), nullptr);
            EXPECT_EQ(book.use_count(), before + 1);  // the exporter shares the book
        } else {
            EXPECT_EQ(book.use_count(), before);
        }
    }
}

TEST_F(ExportingFactoryTest, ExporterOutlivesFactoryAndReleasesBook) {
    auto book = std::make_shared<epub::epubBook>();
    std::weak_ptr<epub::epubBook> watch = book;
    std::shared_ptr<epub::epubExporterInterface> exporter;
    {
        epub::epubExportingFactory factory;
        exporter = factory.createExporter(u"/out/book.epub", book);
    }
    book.reset();
    EXPECT_FALSE(watch.expired());
    exporter.reset();
    EXPECT_TRUE(watch.expired());
    expectNothingLeft({});
}

}  // namespace
