// A page whose file cannot be written at export fails the export: it would otherwise go into
// the book as the placeholder its file still holds.
#include <boost/filesystem.hpp>

#include "ExportFixture.h"
#include "book/epubResourcesFolder.h"
#include "core/epubExceptions.h"
#include "export/epubExporter.h"
#include "book/epubHtmlResource.h"
#include "platform/Strings.h"

namespace {

class UnwrittenPageTest : public exporttest::ExportTest {};

TEST_F(UnwrittenPageTest, ExportFailsNamingThePage) {
    for (const int blocked : {0, 1}) {
        SCOPED_TRACE(blocked == 0 ? "first page" : "second page");
        auto book = exporttest::makeSampleBook();
        const auto identifiers = exporttest::resourceIdentifiers(*book);
        const std::string target = workDir() + "/book.epub";
        {
            const auto pages = book->folder().pages(true);
            ASSERT_EQ(pages->size(), 2u);
            // A folder where the page file should be: its new content cannot be renamed over it.
            const std::string pagePath = platform::toUtf8((*pages)[blocked]->fullPath());
            boost::filesystem::remove(pagePath);
            boost::filesystem::create_directory(pagePath);

            epub::epubExporter exporter(platform::fromUtf8(target), book);
            try {
                exporter.exportBook();
                ADD_FAILURE() << "the export succeeded without the page";
            } catch (const epub::epubCantWriteFile& e) {
                EXPECT_EQ(platform::toUtf8(e.message()), pagePath);
            }
            EXPECT_FALSE(testsupport::exists(target));
        }
        book.reset();
        expectNothingLeft(identifiers);
    }
}

}  // namespace
