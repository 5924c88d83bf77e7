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

// How adding the entries of a folder ended.
enum class ArchiveOutcome {
    Archived,      // every folder and file below it is in the archive
    NotAFolder,    // the path names no folder
    FileVanished,  // a file listed in the folder was gone, or could not be opened, when it was added
};

struct ArchiveResult {
    ArchiveOutcome outcome = ArchiveOutcome::Archived;
    std::u16string file;  // the file that vanished
};

// Adds the entries below `folder`, their names without the first `prefixLength` characters of
// their paths. Stops at the first file it cannot add. Raises epubCancel when cancelled and
// epubCantArchiveFolder (naming the entry) when the archive refuses an entry.
ArchiveResult archiveFolder(const std::u16string& folder, zip* archive, size_t prefixLength,
                            const CancelCheck& cancelled = {});

}  // namespace epub
