// The book being built: identifier, metadata and the working folder holding its resources.
#include "book/epubBook.h"

#include <boost/filesystem/operations.hpp>

#include "core/IdentifierGenerator.h"
#include "core/epubExceptions.h"
#include "book/epubHtmlResource.h"
#include "platform/Strings.h"
#include "platform/TempPath.h"
#include "core/TextFileWriter.h"

namespace fs = boost::filesystem;

namespace epub {

namespace {

const std::u16string customIdKey = u"Customid";

// The scratch folder for a page's placeholder file, removed with its contents on every path.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::u16string& path)
        : path_(platform::toUtf8(path)), created_(platform::createNewDirectory(path)) {}
    ~ScratchFolder() {
        if (!created_) return;
        boost::system::error_code error;
        fs::remove_all(path_, error);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    bool created() const { return created_; }

private:
    fs::path path_;
    bool created_ = false;
};

}  // namespace

epubBook::epubBook() : identifier_(newIdentifier()), metadata_(11) {
    metadata_.max_load_factor(1.0f);
    addMetadata(u"Publisher", u"Quillworks");
    addMetadata(u"Language", u"en");
}

epubBook::~epubBook() = default;

std::u16string epubBook::normaliseKey(const std::u16string& key) {
    std::u16string normalised = platform::asciiLower(key);
    if (!normalised.empty() && normalised[0] >= u'a' && normalised[0] <= u'z')
        normalised[0] = static_cast<char16_t>(normalised[0] - u'a' + u'A');
    return normalised;
}

void epubBook::addMetadata(const std::u16string& key, const std::u16string& value) {
    const std::u16string normalised = normaliseKey(key);
    auto& values = metadata_[normalised];
    if (normalised == u"Publisher") values.clear();
    // The book's own ID names it: the same ID gives the same UUID, so re-exports match byte for
    // byte. The first one decides, as it is the one the package document calls the book by.
    if (normalised == customIdKey && values.empty()) identifier_ = nameIdentifier(value);
    values.push_back(value);
}

const epubBook::MetadataMap& epubBook::metadata() const { return metadata_; }

std::u16string epubBook::identifier() const { return identifier_; }

epubResourcesFolder& epubBook::folder() { return folder_; }

const epubResourcesFolder& epubBook::folder() const { return folder_; }

std::u16string epubBook::workingFolderPath() const { return folder_.rootPath(); }

std::shared_ptr<epubHtmlResource> epubBook::addPage() {
    const std::u16string scratchPath = platform::tempFilePath();
    ScratchFolder scratch(scratchPath);
    const std::u16string placeholder = scratchPath + u"/" + folder_.uniqueName(u"Part.xhtml");
    if (!scratch.created()) throw epubCantWriteFile(placeholder);
    writeTextFile(placeholder, "PLACEHOLDER");
    return std::dynamic_pointer_cast<epubHtmlResource>(folder_.addResource(placeholder));
}

void epubBook::saveResources() {
    const auto resources = folder_.allResources();
    for (const auto& resource : *resources) {
        if (!resource->tryLock()) continue;
        epubResourceLockHolder holder(*resource);
        resource->save();
    }
}

}  // namespace epub
