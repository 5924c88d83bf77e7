#pragma once
// The staging folder of one book: the EPUB folder tree under the user's temporary directory,
// plus the registry of every resource copied into it.
#include <boost/thread/mutex.hpp>
#include <boost/unordered_map.hpp>
#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "book/epubSourceFiles.h"

namespace epub {

class epubResource;
class epubHtmlResource;

class epubResourcesFolder {
public:
    using ResourceList = std::vector<std::shared_ptr<epubResource>>;
    using PageList = std::vector<std::shared_ptr<epubHtmlResource>>;
    // What the folder held at one moment, so that what was added after it can be taken back.
    struct Checkpoint {
        std::size_t additions;
        std::map<std::u16string, int> nameCounters;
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

    std::shared_ptr<epubResource> addResource(const std::u16string& sourcePath,
                                              Sharing sharing = Sharing::OneCopyPerFile);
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

    Checkpoint checkpoint();
    // Removes the resources added since `mark`, with their files, and gives their names back;
    // never raises. The folder is then as it was at `mark`.
    void rollBack(const Checkpoint& mark) noexcept;

    bool tryLock();
    void unlock();

    // Tests shorten the wait; the default is 500 ms.
    void setLockTimeout(std::chrono::milliseconds timeout);

private:
    std::map<std::u16string, int> nameCounters_;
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
    boost::unordered_map<std::u16string, std::shared_ptr<epubResource>> resources_;
    std::set<std::u16string> fileNames_;  // file names of the registered resources
    std::vector<std::u16string> additions_;  // keys of resources_, in the order they were added
    size_t pageCount_ = 0;
};

}  // namespace epub
