// Chooses the importer for a source file.
#include "import/epubResourceImportFactory.h"

#include "core/FileKinds.h"
#include "import/epubHtmlResourceImport.h"
#include "import/epubJpegResourceImport.h"

namespace epubImport {

epubResourceImporter* epubResourceImportFactory::createImporter(const std::u16string& sourcePath) {
    // Only the name decides; anything that is not a JPEG by name is read as an HTML page
    // (xhtml, html and htm included).
    if (epub::mediaTypeOf(sourcePath) == u"image/jpeg")
        importer_ = std::make_unique<epubJpegResourceImport>(sourcePath);
    else
        importer_ = std::make_unique<epubHtmlResourceImport>(sourcePath);
    return importer_.get();
}

}  // namespace epubImport
