#pragma once
// The importer of HTML pages.
#include <cstddef>
#include <string>

#include "import/epubResourceImporter.h"

namespace epubImport {

// An HTML page (or any file that is not a picture by name, when its bytes are text) becomes a
// cleaned XHTML page with its images copied in.
class epubHtmlResourceImport : public epubResourceImporter {
public:
    using epubResourceImporter::epubResourceImporter;
    void importInto(std::shared_ptr<epub::epubBook> book, const std::u16string& title) override;

    // The whole file as bytes; raises epubCantReadFile with the path.
    static std::string readFileBytes(const std::u16string& path);
    // Percent escapes decoded.
    static std::u16string unescapePath(const std::u16string& path);

private:
    std::string cleanedPage(std::size_t& elementsCut) const;
};

}  // namespace epubImport
