#pragma once
// The importer of pictures (JPEG, PNG, GIF, SVG), each shown on a page of its own.
#include <string>

#include "import/epubResourceImporter.h"

namespace epub { class epubHtmlResource; }

namespace epubImport {

// A picture becomes an image resource plus an XHTML page that shows it. Image types an EPUB 2
// book cannot carry without a fallback (BMP, TIFF) are refused.
class epubImageResourceImport : public epubResourceImporter {
public:
    using epubResourceImporter::epubResourceImporter;
    void importInto(std::shared_ptr<epub::epubBook> book, const std::u16string& title) override;

    // The page every picture starts from, before it is cleaned.
    static const char* const pageTemplate;

    // Titles the page and puts the picture in its body; raises epubMarkupError when the page
    // has no document with a body and a title, or the XML library refuses the change.
    static void fillImagePage(epub::epubHtmlResource& page, const std::u16string& imageReference,
                              const std::u16string& title, size_t pageNumber);
};

}  // namespace epubImport
