// Chooses the importer for a source file.
#include "import/epubResourceImportFactory.h"

#include "core/LowerExtension.h"
#include "import/epubHtmlResourceImport.h"
#include "import/epubJpegResourceImport.h"

namespace epubImport {

epubResourceImporter* epubResourceImportFactory::createImporter(const std::u16string& sourcePath) {
    const std::string ext = epub::lowerExtension(sourcePath);
    // Only the name decides; anything that is not a JPEG by name is read as an HTML page
    // (xhtml, html and htm included).
    if (ext == "jpeg" || ext == "jpg")
        importer_ = std::make_unique<epubJpegResourceImport>(sourcePath);
    else
        importer_ = std::make_unique<epubHtmlResourceImport>(sourcePath);
    return importer_.get();
}

}  // namespace epubImport
