// The book being built: identifier, metadata and the working folder holding its resources.
#include "book/epubBook.h"

#include <boost/filesystem/operations.hpp>

#include "book/LanguageTag.h"
#include "core/IdentifierGenerator.h"
#include "core/epubExceptions.h"
#include "book/epubHtmlResource.h"
#include "platform/FileIdentity.h"
#include "platform/Interruption.h"
#include "platform/Strings.h"

namespace fs = boost::filesystem;

namespace epub {

namespace {

const std::u16string customIdKey = u"Customid";
const std::u16string resourceRootKey = u"Resourceroot";
const std::u16string versionKey = u"Epubversion";
const std::u16string coverKey = u"Cover";
const std::u16string layoutKey = u"Layout";

// The metadata table's bucket count. The table lists its keys in an order that follows from it,
// and that order is the order of the metadata in content.opf.
constexpr std::size_t kMetadataBuckets = 11;

}  // namespace

epubBook::epubBook() : identifier_(newIdentifier()), metadata_(kMetadataBuckets) {
    metadata_.max_load_factor(1.0f);
    addMetadata(u"Publisher", u"Quillworks");
    addMetadata(u"Language", kDefaultLanguage);
    // The default stands only until a language is chosen.
    languageChosen_ = false;
}

epubBook::~epubBook() = default;

std::u16string epubBook::normaliseKey(const std::u16string& key) {
    std::u16string normalised = platform::asciiLower(key);
    if (!normalised.empty()) normalised[0] = platform::asciiUpper(normalised.substr(0, 1))[0];
    return normalised;
}

void epubBook::addMetadata(const std::u16string& key, const std::u16string& value) {
    const std::u16string normalised = normaliseKey(key);
    if (normalised == u"Language") {
        addLanguage(value);
        return;
    }
    if (normalised == resourceRootKey) {
        addResourceRoot(value);
        return;
    }
    if (normalised == versionKey) {
        setVersion(value);
        return;
    }
    if (normalised == coverKey) {
        setCover(value);
        return;
    }
    if (normalised == layoutKey) {
        setLayout(value);
        return;
    }
    auto& values = metadata_[normalised];
    if (normalised == u"Publisher") values.clear();
    // The book's own ID names it: the same ID gives the same UUID, so re-exports match byte for
    // byte. The first one decides, as it is the one the package document calls the book by.
    if (normalised == customIdKey && values.empty()) identifier_ = nameIdentifier(value);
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

void epubBook::addResourceRoot(const std::u16string& folder) {
    boost::system::error_code error;
    const std::u16string resolved = platform::resolvedPath(folder);
    if (folder.empty() || !fs::is_directory(platform::toUtf8(resolved), error))
        throw epubRuntimeException(u"Not a folder: \"" + folder + u"\"");
    resourceRoots_.push_back(resolved);
}

const std::vector<std::u16string>& epubBook::resourceRoots() const { return resourceRoots_; }

const epubBook::MetadataMap& epubBook::metadata() const { return metadata_; }

std::u16string epubBook::firstLanguage() const { return firstValue(u"Language"); }

std::u16string epubBook::firstTitle() const { return firstValue(u"Title"); }

std::u16string epubBook::firstValue(std::u16string_view key) const {
    for (const auto& entry : metadata_)
        if (entry.first == key && !entry.second.empty()) return entry.second.front();
    return {};
}

EpubVersion epubBook::version() const { return version_; }

void epubBook::setVersion(const std::u16string& name) {
    const std::optional<EpubVersion> version = epubVersionNamed(name);
    if (!version) throw epubRuntimeException(u"Not an EPUB version: \"" + name + u"\" (the versions are 2 and 3)");
    if (*version != version_ && folder_.pageCount() > 0)
        throw epubRuntimeException(u"EPUBVersion \"" + name + u"\" comes too late: it must be set before the first page");
    if (*version != EpubVersion::Epub3 && layout_ == Layout::Fixed)
        throw epubRuntimeException(u"EPUBVersion \"" + name + u"\" cannot hold the fixed layout set before: Layout \"fixed\" needs EPUB 3");
    version_ = *version;
}

epubBook::Layout epubBook::layout() const { return layout_; }

void epubBook::setLayout(const std::u16string& name) {
    if (name == u"reflowable") {
        layout_ = Layout::Reflowable;
        return;
    }
    if (name != u"fixed") throw epubRuntimeException(u"Not a layout: \"" + name + u"\" (the layouts are fixed and reflowable)");
    if (version_ != EpubVersion::Epub3)
        throw epubRuntimeException(u"Layout \"fixed\" needs an EPUB 3 book: set EPUBVersion \"3\" before it");
    layout_ = Layout::Fixed;
}

void epubBook::setCover(const std::u16string& path) { cover_.emplace(path); }

const epubCover* epubBook::cover() const { return cover_ ? &*cover_ : nullptr; }

void epubBook::placeCover() {
    if (cover_) cover_->place(*this);
}

std::u16string epubBook::identifier() const { return identifier_; }

epubResourcesFolder& epubBook::folder() { return folder_; }

const epubResourcesFolder& epubBook::folder() const { return folder_; }

std::u16string epubBook::workingFolderPath() const { return folder_.rootPath(); }

std::shared_ptr<epubHtmlResource> epubBook::addPage() {
    return folder_.addNewPage(u"Part.xhtml", "PLACEHOLDER");
}

void epubBook::saveResources() {
    // A page that declares no language of its own is in the book's first language.
    const std::u16string language = firstLanguage();
    const std::u16string title = firstTitle();
    const auto pages = folder_.pages(false);
    for (const auto& page : *pages) {
        page->setBookLanguage(language);
        page->setBookTitle(title);
        page->setBookVersion(version_);
        page->setFixedLayout(layout_ == Layout::Fixed);
    }
    const auto resources = folder_.allResources();
    for (const auto& resource : *resources) {
        if (platform::interrupted()) throw epubCancel();
        if (!resource->tryLock()) continue;
        epubResourceLockHolder holder(*resource);
        resource->save();
    }
}

}  // namespace epub
