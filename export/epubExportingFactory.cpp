// Chooses the exporter for a target path by its extension.
#include "export/epubExportingFactory.h"

#include "core/LowerExtension.h"
#include "export/epubExporter.h"

namespace epub {

std::shared_ptr<epubExporterInterface> epubExportingFactory::createExporter(
    const std::u16string& targetPath, std::shared_ptr<epubBook> book) {
    if (lowerExtension(targetPath) == "epub")
        exporter_ = std::make_shared<epubExporter>(targetPath, std::move(book), cancelled_);
    return exporter_;
}

}  // namespace epub
