#pragma once
// The staging folder of one book: the EPUB folder tree under the user's temporary directory,
// plus the registry of every resource copied into it.
#include <boost/thread/mutex.hpp>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "book/epubSourceFiles.h"

namespace epub {

class epubResource;
class epubHtmlResource;

class epubResourcesFolder {
public:
    using ResourceList = std::vector<std::shared_ptr<epubResource>>;
    using PageList = std::vector<std::shared_ptr<epubHtmlResource>>;
    // Where the folder's record of changes stood at one moment, so that what was added after it
    // can be taken back. It holds marks only: nothing of what the book already has is copied.
    struct Checkpoint {
        std::size_t resources;       // how many resources the folder had
        std::size_t counterChanges;  // how many changes of the name counters were logged
        std::size_t sourceChanges;   // how many changes of the source records were logged
    };

    // Creates the tree; raises epubCantCreateEpub.
    epubResourcesFolder();
    epubResourcesFolder(const epubResourcesFolder&) = delete;
    epubResourcesFolder& operator=(const epubResourcesFolder&) = delete;
    virtual ~epubResourcesFolder();

    // Whether a file already in the book is taken again or copied anew.
    enum class Sharing {
        OneCopyPerFile,  // a source file already copied in gives the resource made from it
        NewCopy,         // always a new resource (placeholders, which are new files every time)
    };

    // When a picture's size is read (only a fixed layout needs it).
    enum class Sizing {
        WhenAsked,  // off the book's copy, when epubImageResource::size is first called
        AtCopy,     // from the same first bytes that tell the picture's type as it is copied in
    };

    // Copies the file at `sourcePath` into the book: a picture under the extension its bytes
    // show (they must be of the type its name says, or of another the book carries as it is).
    // Raises epubCantFindFile, epubRefusedFile naming the file and why, epubCancel, or
    // epubRuntimeException.
    std::shared_ptr<epubResource> addResource(const std::u16string& sourcePath,
                                              Sharing sharing = Sharing::OneCopyPerFile,
                                              Sizing sizing = Sizing::WhenAsked);
    // A new page in the text folder named after `name` (made unique), its file holding `content`,
    // written in place: no source file to copy. Raises epubCantWriteFile.
    std::shared_ptr<epubHtmlResource> addNewPage(const std::u16string& name, const std::string& content);
    std::u16string uniqueName(const std::u16string& name);

    std::shared_ptr<std::set<std::u16string>> resourceNames() const;
    std::shared_ptr<std::vector<std::u16string>> relativePaths() const;
    std::shared_ptr<ResourceList> allResources() const;
    std::shared_ptr<PageList> pages(bool sorted) const;
    // The number of XHTML pages, without building a list.
    size_t pageCount() const;

    // Removes the working folder with all it holds, now that the book is written; the files of
    // the resources go with it, so the destructor has none left to remove one by one.
    void removeFolder() noexcept;

    std::u16string rootPath() const;
    std::u16string metaInfPath() const;
    std::u16string contentPath() const;
    std::u16string imagesPath() const;
    std::u16string textPath() const;
    std::u16string stylesPath() const;
    std::u16string fontsPath() const;

    // Where the resources and pages came from.
    epubSourceFiles& sources();
    const epubSourceFiles& sources() const;

    // Opens an addition: from here on the folder logs what it changes, until the addition ends
    // with keep() or rollBack(). Additions may nest.
    Checkpoint checkpoint();
    // Ends the addition opened at `mark`; what it added stays.
    void keep(const Checkpoint& mark) noexcept;
    // Ends the addition opened at `mark`, removing the resources added since, with their files,
    // and giving their names back; never raises. The folder is then as it was at `mark`.
    void rollBack(const Checkpoint& mark) noexcept;

    bool tryLock();
    void unlock();

    // Tests shorten the wait; the default is 500 ms.
    void setLockTimeout(std::chrono::milliseconds timeout);

private:
    // Lists a new resource; the lock is held.
    void registerResource(std::shared_ptr<epubResource> resource);
    // The counter of `name`, its earlier value logged while an addition is open.
    int& counterOf(const std::u16string& name);
    // Closes one open addition; the last one to close drops the logs. The lock is held.
    void endAddition() noexcept;

    std::unordered_map<std::u16string, int> nameCounters_;
    boost::timed_mutex lock_;
    std::chrono::milliseconds lockTimeout_;
    std::u16string metaInfPath_;
    std::u16string contentPath_;
    std::u16string imagesPath_;
    std::u16string rootPath_;
    std::u16string textPath_;
    std::u16string stylesPath_;
    std::u16string fontsPath_;
    epubSourceFiles sources_;
    // Every resource in the order it was added: their file names are unique in the book, so
    // their paths are too.
    std::vector<std::shared_ptr<epubResource>> resources_;
    std::unordered_set<std::u16string> fileNames_;  // file names of the registered resources
    size_t pageCount_ = 0;
    bool folderRemoved_ = false;
    std::size_t openAdditions_ = 0;
    // While an addition is open: each change of a name counter with the value it replaced
    // (none when the name had no counter), in the order of the changes.
    std::vector<std::pair<std::u16string, std::optional<int>>> counterChanges_;
};

}  // namespace epub
