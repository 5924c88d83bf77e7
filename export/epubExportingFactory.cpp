// Chooses the exporter for a target path by its extension.
#include "export/epubExportingFactory.h"

#include "core/FileKinds.h"
#include "export/epubExporter.h"

namespace epub {

std::shared_ptr<epubExporterInterface> epubExportingFactory::createExporter(
    const std::u16string& targetPath, std::shared_ptr<epubBook> book) {
    if (fileKindOf(targetPath) == FileKind::Book)
        exporter_ = std::make_shared<epubExporter>(targetPath, std::move(book), cancelled_);
    return exporter_;
}

}  // namespace epub
