#pragma once
// Writes a book's working folder as an EPUB file at the target path.
#include <memory>
#include <string>

#include "export/CancelCheck.h"
#include "export/epubExporterInterface.h"

struct zip;

namespace epub {

class epubBook;

class epubExporter : public epubExporterInterface {
public:
    epubExporter(const std::u16string& targetPath, std::shared_ptr<epubBook> book,
                 CancelCheck cancelled = {});
    ~epubExporter() override;
    void exportBook() override;

private:
    std::u16string targetPath_;
    std::shared_ptr<epubBook> book_;
    CancelCheck cancelled_;
};

// Zips folder W into target: mimetype first and stored, the other files deflated at level 9,
// folders as directory entries.
void packFolder(const std::u16string& workingFolder, const std::u16string& target,
                const CancelCheck& cancelled = {});
// Adds the entries below `folder`; -1 when it is not a folder, else the result flag.
int archiveFolder(const std::u16string& folder, zip* archive, size_t prefixLength,
                  const CancelCheck& cancelled = {});

}  // namespace epub
