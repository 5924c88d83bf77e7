/*
 * Runs createExporter over a table of targets and then keeps one exporter past its factory, to pin
 * two rules: only a file name with the extension epub, in upper or lower case, yields an
 * epubExporter, and that exporter shares ownership of the book until it is destroyed.
 */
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
    for (const auto& c : cases) {
        // Narrows each char16_t to one char, which keeps the text readable because the targets are
        // all ASCII.
        SCOPED_TRACE(std::string(c.target.begin(), c.target.end()));
        auto book = std::make_shared<epub::epubBook>();
        const std::weak_ptr<epub::epubBook> watch = book;
        {
            epub::epubExportingFactory factory;
            const auto exporter = factory.createExporter(c.target, book);
            EXPECT_EQ(exporter != nullptr, c.exporter);
            EXPECT_EQ(dynamic_cast<epub::epubExporter*>(exporter.get()) != nullptr, c.exporter);
            // The exporter keeps the book it is to write; a refused target keeps nothing of it.
            book.reset();
            EXPECT_EQ(watch.expired(), !c.exporter);
        }
        // For an accepted target, leaving the inner scope destroyed the exporter and with it the
        // last reference.
        EXPECT_TRUE(watch.expired());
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
    // The factory is already gone, so from here the exporter alone keeps the book alive.
    book.reset();
    EXPECT_FALSE(watch.expired());
    exporter.reset();
    EXPECT_TRUE(watch.expired());
    expectNothingLeft({});
}

}  // namespace
