#pragma once
// Chooses the exporter for a target path.
#include <memory>
#include <string>

#include "export/CancelCheck.h"
#include "export/epubExporterInterface.h"

namespace epub {

class epubBook;

// Picks the exporter by the target's extension; only "epub" (any ASCII case) has one.
class epubExportingFactory {
public:
    // The exporters it makes ask `cancelled` whether to stop.
    explicit epubExportingFactory(CancelCheck cancelled = {}) : cancelled_(std::move(cancelled)) {}
    virtual ~epubExportingFactory() = default;
    std::shared_ptr<epubExporterInterface> createExporter(const std::u16string& targetPath,
                                                          std::shared_ptr<epubBook> book);

private:
    CancelCheck cancelled_;
    std::shared_ptr<epubExporterInterface> exporter_;
};

}  // namespace epub
