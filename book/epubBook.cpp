#include "book/epubBook.h"

#include <boost/filesystem/operations.hpp>

#include "book/IdentifierGenerator.h"
#include "book/LanguageTag.h"
#include "export/epubExceptions.h"
#include "import/epubHtmlResource.h"
#include "platform/Strings.h"
#include "platform/TempPath.h"
#include "platform/TextFile.h"

namespace fs = boost::filesystem;

namespace epub {

namespace {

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
    addMetadata(u"Language", kDefaultLanguage);
    // The default stands only until a language is chosen.
    languageChosen_ = false;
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
    if (normalised == u"Language") {
        addLanguage(value);
        return;
    }
    auto& values = metadata_[normalised];
    if (normalised == u"Publisher") values.clear();
    values.push_back(value);
}

void epubBook::addLanguage(const std::u16string& tag) {
    if (!isLanguageTag(tag)) throw epubRuntimeException(u"Not a language tag: \"" + tag + u"\"");
    auto& values = metadata_[u"Language"];
    if (!languageChosen_) values.clear();
    languageChosen_ = true;
    // Tags differ in meaning only by more than letter case.
    const std::u16string lower = platform::asciiLower(tag);
    for (const auto& value : values)
        if (platform::asciiLower(value) == lower) return;
    values.push_back(tag);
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
