#pragma once
// The importer of JPEG pictures, each shown on a page of its own.
#include <string>

#include "import/epubResourceImporter.h"

namespace epub { class epubHtmlResource; }

namespace epubImport {

// A JPEG becomes an image resource plus an XHTML page that shows it.
class epubJpegResourceImport : public epubResourceImporter {
public:
    using epubResourceImporter::epubResourceImporter;
    void importInto(std::shared_ptr<epub::epubBook> book, const std::u16string& title) override;

    static void fillImagePage(epub::epubHtmlResource& page, const std::u16string& imageReference,
                              const std::u16string& title, size_t pageNumber);
};

}  // namespace epubImport
