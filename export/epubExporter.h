#pragma once
// Writes a book's working folder as an EPUB file at the target path.
#include <memory>
#include <optional>
#include <string>

#include "export/CancelCheck.h"
#include "export/epubExporterInterface.h"

namespace epub {

class epubBook;
class epubResourcesFolder;
class SavedPages;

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

// Zips folder W into target: mimetype first and stored, folders as directory entries, the other
// files deflated at level 9, except pictures that deflate would not shrink by kLeastGain, which
// are stored. The files are made ready on worker threads (platform::threadCount of them) while
// the archive is written in the order of the folder listing, so the archive is the same whatever
// their number. `resources`, when given, are the book's: a resource whose lock another holder
// keeps fails the packing, and its pages go in as `pages` saved them. `workers`, when given, is
// their number as the caller has read it already.
void packFolder(const std::u16string& workingFolder, const std::u16string& target,
                const CancelCheck& cancelled = {}, const epubResourcesFolder* resources = nullptr,
                const SavedPages* pages = nullptr, std::optional<unsigned> workers = std::nullopt);

}  // namespace epub
