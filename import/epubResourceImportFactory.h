#pragma once
// Chooses the importer for a source file.
#include <memory>
#include <string>

#include "import/epubResourceImporter.h"

namespace epubImport {

// Chooses the importer by extension: pictures (jpeg, jpg, png, gif, svg, bmp, tif, tiff) -> image,
// anything else -> HTML.
class epubResourceImportFactory {
public:
    virtual ~epubResourceImportFactory() = default;
    // The factory keeps ownership; the pointer is valid until the factory is destroyed.
    epubResourceImporter* createImporter(const std::u16string& sourcePath);

private:
    std::unique_ptr<epubResourceImporter> importer_;
};

}  // namespace epubImport
