#pragma once
#include <memory>
#include <string>

#include "export/epubExporterInterface.h"

namespace epub {

class epubBook;

// Picks the exporter by the target's extension; only "epub" (any ASCII case) has one.
class epubExportingFactory {
public:
    virtual ~epubExportingFactory() = default;
    std::shared_ptr<epubExporterInterface> createExporter(const std::u16string& targetPath,
                                                          std::shared_ptr<epubBook> book);

private:
    std::shared_ptr<epubExporterInterface> exporter_;
};

}  // namespace epub
