// The staging folder of one book: the EPUB folder tree and the registry of its resources.
#include "book/epubResourcesFolder.h"

#include <algorithm>
#include <boost/filesystem/operations.hpp>
#include <cerrno>
#include <cstdio>
#include <set>

#include "core/FileKinds.h"
#include "core/ImageContent.h"
#include "core/LowerExtension.h"
#include "core/SizeLimits.h"
#include "core/TextFileWriter.h"
#include "book/epubFileResource.h"
#include "book/epubImageResource.h"
#include "core/epubExceptions.h"
#include "book/epubHtmlResource.h"
#include "platform/Decimal.h"
#include "platform/FileCopy.h"
#include "platform/FileDescriptor.h"
#include "platform/PathParts.h"
#include "platform/ScopedUnlock.h"
#include "platform/Strings.h"
#include "platform/TempPath.h"

namespace fs = boost::filesystem;

namespace epub {

namespace {

// How long an addition waits for another one on the same folder before it gives up.
constexpr std::chrono::milliseconds kDefaultLockTimeout{500};
// The copies are the owner's only, as the folders that hold them.
constexpr mode_t kCopiedFileMode = 0600;
// Numbered names carry at least this many digits: "Part00002.xhtml".
constexpr std::size_t kCounterDigits = 5;

fs::path nativePath(const std::u16string& path) { return fs::path(platform::toUtf8(path)); }

// The extension a picture is stored under: its own, unless its bytes show a picture of another
// type (`shown`) that the book carries as it is (a PNG named .jpg). The stored name then says what
// the file is, and so does the media type the manifest gives it by that name.
std::string storedImageExtension(const FileType* shown, const std::string& extension) {
    const FileType* named = fileTypeOf(extension);
    if (!shown || !shown->core || (named && std::u16string(named->mediaType) == shown->mediaType))
        return extension;
    return shown->extension;
}

}  // namespace

epubResourcesFolder::epubResourcesFolder() : lockTimeout_(kDefaultLockTimeout) {
    // The root must be new: an existing folder of that name belongs to someone else.
    const std::u16string root = platform::tempFilePath();
    if (!platform::createNewDirectory(root)) throw epubCantCreateEpub("Can't create temp folder");
    rootPath_ = root;

    const std::u16string base = rootPath_ + u"/";
    metaInfPath_ = base + u"META-INF";
    contentPath_ = base + u"OEBPS";
    imagesPath_ = base + u"OEBPS/Images/";
    textPath_ = base + u"OEBPS/Text/";
    stylesPath_ = base + u"OEBPS/Styles/";
    fontsPath_ = base + u"OEBPS/Fonts/";
    const std::u16string tree[] = {metaInfPath_, contentPath_, fontsPath_, imagesPath_,
                                   textPath_, stylesPath_, base + u"OEBPS/Misc/"};
    // Every folder is the owner's only: in a shared temporary directory no other user reads the
    // copies of a book while it is open.
    for (const auto& directory : tree) {
        if (!platform::createNewDirectory(directory)) {
            // The destructor does not run for a half-made folder: take the root away here.
            boost::system::error_code error;
            fs::remove_all(nativePath(rootPath_), error);
            throw epubCantCreateEpub("Can't create folder under user tmp");
        }
    }
}

epubResourcesFolder::~epubResourcesFolder() {
    if (rootPath_.empty()) return;
    if (!folderRemoved_)
        for (auto& resource : resources_) resource->removeFile();
    resources_.clear();
    removeFolder();
}

void epubResourcesFolder::removeFolder() noexcept {
    boost::system::error_code error;
    fs::remove_all(nativePath(rootPath_), error);
    folderRemoved_ = true;
}

std::shared_ptr<epubResource> epubResourcesFolder::addResource(const std::u16string& sourcePath,
                                                               Sharing sharing, Sizing sizing) {
    boost::system::error_code error;
    const fs::path source = nativePath(sourcePath);
    if (sourcePath.empty() || !fs::exists(source, error)) throw epubCantFindFile(sourcePath);

    if (!tryLock()) throw epubRuntimeException(u"Can't get lock on epub");
    platform::ScopedUnlock<epubResourcesFolder> holder(*this);

    if (sharing == Sharing::OneCopyPerFile)
        if (auto existing = sources_.resourceFor(sourcePath)) return existing;

    // Nothing goes in that the book's own reader would refuse: a file too large is refused before
    // anything of it is read. Sources are often on another file system than the temporary
    // directory.
    platform::FileDescriptor from;
    const int opened = platform::openCopySource(source.string(), kCopiedFileLimit, from);
    const std::string extension = lowerExtension(sourcePath);
    // A picture's first bytes, read once, decide the extension it is stored under, must be of
    // that type, and give its size when it is wanted now.
    std::string head;
    const FileType* shown = nullptr;
    std::string storedExtension;
    std::u16string target;
    std::shared_ptr<epubResource> resource;
    std::shared_ptr<epubImageResource> image;
    const FileKind kind = fileKindOf(sourcePath);
    if (kind == FileKind::Image) {
        if (opened == 0) {
            head = pictureHead(from.get());
            shown = imageTypeOfBytes(head);
        }
        storedExtension = storedImageExtension(shown, extension);
        target = imagesPath_ + uniqueName(u"secimage." + platform::fromUtf8(storedExtension));
        image = std::make_shared<epubImageResource>(contentPath_, target);
        resource = image;
    } else if (kind == FileKind::Page) {
        target = textPath_ + uniqueName(platform::fileNameOf(sourcePath));
        resource = std::make_shared<epubHtmlResource>(contentPath_, target);
    } else if (kind == FileKind::Style || kind == FileKind::Font) {
        const bool style = kind == FileKind::Style;
        target = (style ? stylesPath_ : fontsPath_) + uniqueName(platform::fileNameOf(sourcePath));
        resource = std::make_shared<epubFileResource>(contentPath_, target,
                                                      style ? ResourceKind::Style : ResourceKind::Font);
    } else {
        throw epubRuntimeException(u"Can't copy file");
    }

    const fs::path destination = nativePath(target);
    fs::remove(destination, error);
    // No picture goes in whose bytes are not of its type. The copy removes what it wrote when it
    // breaks off part way, so nothing half-copied stays in the book.
    int copied = opened;
    std::u16string mismatch;
    if (copied == 0 && image) {
        mismatch = pictureMismatch(storedExtension, shown);
        if (!mismatch.empty()) copied = EILSEQ;
    }
    if (copied == 0) copied = platform::copyOpenFile(from.get(), destination.string(), kCopiedFileMode);
    switch (copied) {
        case 0:
            break;
        case EFBIG:
            throw epubRefusedFile(sourcePath, u"larger than " + platform::wideDecimal(megabytes(kCopiedFileLimit)) +
                                                  u" MB, the most a file of a book may be");
        case EILSEQ:
            throw epubRefusedFile(sourcePath, mismatch);
        case EINTR:
            throw epubCancel();
        default:
            throw epubRuntimeException(u"Can't copy file");
    }
    if (image && sizing == Sizing::AtCopy) image->setSize(pictureSizeOf(head, from.get()));

    registerResource(resource);
    if (sharing == Sharing::OneCopyPerFile) sources_.rememberResource(sourcePath, resource);
    return resource;
}

std::shared_ptr<epubHtmlResource> epubResourcesFolder::addNewPage(const std::u16string& name,
                                                                   const std::string& content) {
    if (!tryLock()) throw epubRuntimeException(u"Can't get lock on epub");
    platform::ScopedUnlock<epubResourcesFolder> holder(*this);
    // Named as a copy of a file so named would be: the names and their counters stay as they were
    // when a page began as a file of its own.
    const std::u16string target = textPath_ + uniqueName(uniqueName(name));
    auto resource = std::make_shared<epubHtmlResource>(contentPath_, target);
    writeNewTextFile(target, content);
    registerResource(resource);
    return resource;
}

void epubResourcesFolder::registerResource(std::shared_ptr<epubResource> resource) {
    resources_.push_back(resource);
    try {
        fileNames_.insert(resource->fileName());
    } catch (...) {
        resources_.pop_back();
        throw;
    }
    if (resource->kind() == ResourceKind::Page) ++pageCount_;
}

epubResourcesFolder::Checkpoint epubResourcesFolder::checkpoint() {
    if (!tryLock()) throw epubRuntimeException(u"Can't get lock on epub");
    platform::ScopedUnlock<epubResourcesFolder> holder(*this);
    if (openAdditions_++ == 0) sources_.startRecording();
    return {resources_.size(), counterChanges_.size(), sources_.recordedChanges()};
}

void epubResourcesFolder::keep(const Checkpoint&) noexcept {
    lock_.lock();
    platform::ScopedUnlock<epubResourcesFolder> holder(*this);
    endAddition();
}

void epubResourcesFolder::rollBack(const Checkpoint& mark) noexcept {
    // Waits as long as it must: giving up would leave half an addition in the book.
    lock_.lock();
    platform::ScopedUnlock<epubResourcesFolder> holder(*this);
    // Only what the addition added is touched, newest first.
    while (resources_.size() > mark.resources) {
        const std::shared_ptr<epubResource> resource = std::move(resources_.back());
        resources_.pop_back();
        fileNames_.erase(resource->fileName());
        if (resource->kind() == ResourceKind::Page) --pageCount_;
        boost::system::error_code error;
        fs::remove(nativePath(resource->fullPath()), error);
    }
    while (counterChanges_.size() > mark.counterChanges) {
        auto& change = counterChanges_.back();
        if (change.second)
            nameCounters_[change.first] = *change.second;
        else
            nameCounters_.erase(change.first);
        counterChanges_.pop_back();
    }
    sources_.undoChanges(mark.sourceChanges);
    endAddition();
}

void epubResourcesFolder::endAddition() noexcept {
    if (openAdditions_ == 0 || --openAdditions_ > 0) return;
    counterChanges_.clear();
    sources_.stopRecording();
}

int& epubResourcesFolder::counterOf(const std::u16string& name) {
    const auto found = nameCounters_.find(name);
    if (openAdditions_ > 0)
        counterChanges_.emplace_back(name, found == nameCounters_.end() ? std::nullopt : std::optional<int>(found->second));
    return found == nameCounters_.end() ? nameCounters_[name] : found->second;
}

std::u16string epubResourcesFolder::uniqueName(const std::u16string& name) {
    if (!fileNames_.count(name)) {
        counterOf(name) = 1;
        return name;
    }
    const std::string extension = lowerExtension(name);
    const std::u16string stem = extension.empty() ? name : name.substr(0, name.find_last_of(u'.'));
    const std::u16string suffix = u"." + platform::fromUtf8(extension.empty() ? "xhtml" : extension);
    int& counter = counterOf(name);
    std::u16string candidate;
    // A numbered name can already be taken by a file that was added under that very name;
    // reusing it would overwrite that file. A stem too long for the number loses its end, so
    // that the name still fits the file system.
    do {
        ++counter;
        candidate = platform::fromUtf8(platform::fittedFileName(
            platform::toUtf8(stem),
            platform::toUtf8(platform::wideDecimal(static_cast<unsigned long long>(counter), kCounterDigits) + suffix)));
    } while (fileNames_.count(candidate));
    return candidate;
}

std::shared_ptr<std::set<std::u16string>> epubResourcesFolder::resourceNames() const {
    auto names = std::make_shared<std::set<std::u16string>>();
    for (const auto& resource : resources_) names->insert(resource->fileName());
    return names;
}

std::shared_ptr<std::vector<std::u16string>> epubResourcesFolder::relativePaths() const {
    auto paths = std::make_shared<std::vector<std::u16string>>();
    paths->reserve(resources_.size());
    for (const auto& resource : resources_) paths->push_back(resource->relativePath());
    std::sort(paths->begin(), paths->end());
    return paths;
}

std::shared_ptr<epubResourcesFolder::ResourceList> epubResourcesFolder::allResources() const {
    return std::make_shared<ResourceList>(resources_);
}

std::shared_ptr<epubResourcesFolder::PageList> epubResourcesFolder::pages(bool sorted) const {
    auto list = std::make_shared<PageList>();
    list->reserve(pageCount_);
    for (const auto& resource : resources_)
        if (auto page = std::dynamic_pointer_cast<epubHtmlResource>(resource))
            list->push_back(std::move(page));
    if (sorted)
        std::stable_sort(list->begin(), list->end(),
                         [](const auto& a, const auto& b) { return a->isBefore(*b); });
    return list;
}

size_t epubResourcesFolder::pageCount() const { return pageCount_; }

std::u16string epubResourcesFolder::rootPath() const { return rootPath_; }
std::u16string epubResourcesFolder::metaInfPath() const { return metaInfPath_; }
std::u16string epubResourcesFolder::contentPath() const { return contentPath_; }
std::u16string epubResourcesFolder::imagesPath() const { return imagesPath_; }
std::u16string epubResourcesFolder::textPath() const { return textPath_; }
std::u16string epubResourcesFolder::stylesPath() const { return stylesPath_; }
std::u16string epubResourcesFolder::fontsPath() const { return fontsPath_; }

epubSourceFiles& epubResourcesFolder::sources() { return sources_; }
const epubSourceFiles& epubResourcesFolder::sources() const { return sources_; }

bool epubResourcesFolder::tryLock() {
    return lock_.try_lock_for(boost::chrono::milliseconds(lockTimeout_.count()));
}

void epubResourcesFolder::unlock() { lock_.unlock(); }

void epubResourcesFolder::setLockTimeout(std::chrono::milliseconds timeout) {
    lockTimeout_ = timeout;
}

}  // namespace epub
