// Chooses the importer for a source file.
#include "import/epubResourceImportFactory.h"

#include "core/FileKinds.h"
#include "import/epubHtmlResourceImport.h"
#include "import/epubImageResourceImport.h"

namespace epubImport {

epubResourceImporter* epubResourceImportFactory::createImporter(const std::u16string& sourcePath) {
    // Only the name decides: a picture by name gets a page of its own (or is refused, when the
    // book cannot carry its type); anything else is read as a page when its bytes are text.
    if (epub::fileKindOf(sourcePath) == epub::FileKind::Image)
        importer_ = std::make_unique<epubImageResourceImport>(sourcePath);
    else
        importer_ = std::make_unique<epubHtmlResourceImport>(sourcePath);
    return importer_.get();
}

}  // namespace epubImport
