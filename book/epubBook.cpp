// The book being built: identifier, metadata and the working folder holding its resources.
#include "book/epubBook.h"

#include <boost/filesystem/operations.hpp>

#include "book/LanguageTag.h"
#include "core/EpubVersion.h"
#include "core/IdentifierGenerator.h"
#include "core/epubExceptions.h"
#include "book/epubHtmlResource.h"
#include "platform/FileIdentity.h"
#include "platform/Strings.h"

namespace fs = boost::filesystem;

namespace epub {

namespace {

// Holds what a script has set for one book and hands it on to the pages before they are saved.
// addMetadata normalises the key, passes language, resource root, version, cover and layout to
// their own setters, and stores the rest as ordered lists of values. Version and layout limit each
// other, so order matters: the version can change only before the first page, and a fixed layout
// needs EPUB 3 to be set already. readyPagesForSaving then copies language, title, version and
// layout into the pages.
const std::u16string customIdKey = u"Customid";
const std::u16string resourceRootKey = u"Resourceroot";
const std::u16string versionKey = u"Epubversion";
const std::u16string coverKey = u"Cover";
const std::u16string layoutKey = u"Layout";

}  // namespace

// The places in metadataIndex_ must match the order of metadata_. As defaultsFrom_ starts at 0,
// both entries count as defaults that the script has not set yet.
epubBook::epubBook()
    : identifier_(newIdentifier()),
      metadata_{{u"Publisher", {u"Quillworks"}}, {u"Language", {kDefaultLanguage}}},
      metadataIndex_{{u"Publisher", 0}, {u"Language", 1}} {}

epubBook::~epubBook() = default;

std::u16string epubBook::normaliseKey(const std::u16string& key) {
    std::u16string normalised = platform::asciiLower(key);
    // An empty key has no first letter to raise and stays empty.
    if (!normalised.empty()) normalised[0] = platform::asciiUpper(normalised.substr(0, 1))[0];
    return normalised;
}

void epubBook::addMetadata(const std::u16string& key, const std::u16string& value) {
    // The comparisons below use the normalised spelling: "EPUBVersion" arrives as "Epubversion",
    // so a key constant in any other letter case would never match.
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
    auto& values = scriptValues(normalised);
    // A book has one publisher, the last one set; other keys stored here gather their values.
    if (normalised == u"Publisher") values.clear();
    // The book's own ID names it: the same ID gives the same UUID, so re-exports match byte for
    // byte. The first one decides, as it is the one the package document calls the book by.
    if (normalised == customIdKey && values.empty()) identifier_ = nameIdentifier(value);
    // Has to come after the CustomID test, which knows the first ID by the list still being empty.
    values.push_back(value);
}

void epubBook::addLanguage(const std::u16string& tag) {
    // Checked before scriptValues is called, since that removes the default language: a refused
    // tag leaves the book's languages as they were.
    if (!isLanguageTag(tag)) throw epubRuntimeException(u"Not a language tag: \"" + tag + u"\"");
    auto& values = scriptValues(u"Language");
    // Tags differ in meaning only by more than letter case.
    const std::u16string lower = platform::asciiLower(tag);
    // The first spelling stays: after "en-US", adding "EN-us" changes nothing.
    for (const auto& value : values)
        if (platform::asciiLower(value) == lower) return;
    values.push_back(tag);
}

void epubBook::addResourceRoot(const std::u16string& folder) {
    boost::system::error_code error;
    const std::u16string resolved = platform::resolvedPath(folder);
    // With the error code, a path that cannot be examined is refused as no folder, with the
    // message below, instead of raising a filesystem exception.
    if (folder.empty() || !fs::is_directory(platform::toUtf8(resolved), error))
        throw epubRuntimeException(u"Not a folder: \"" + folder + u"\"");
    resourceRoots_.push_back(resolved);
}

const std::vector<std::u16string>& epubBook::resourceRoots() const { return resourceRoots_; }

bool epubBook::mayLoadRemote(FileKind kind) const {
    switch (version_) {
        // The reading systems of EPUB 2 fetch nothing, and epubcheck holds such a book to carrying
        // every resource (RSC-006, OPF-014), fonts and pictures alike.
        case EpubVersion::Epub2: return false;
        // EPUB 3 lets a book load its fonts from the net (the package declares them), and
        // nothing else a style sheet names.
        case EpubVersion::Epub3: return kind == FileKind::Font;
    }
    return false;
}


// Keeps metadata_ in two parts: keys set by the script before defaultsFrom_, untouched defaults
// from there on. From [Publisher, Language] with defaultsFrom_ 0, setting Title gives [Title,
// Publisher, Language] and 1; setting Language then removes it from place 2 and puts it back empty
// at place 1, giving [Title, Language, Publisher] and 2.
std::vector<std::u16string>& epubBook::scriptValues(const std::u16string& key) {
    const auto found = metadataIndex_.find(key);
    if (found != metadataIndex_.end() && found->second < defaultsFrom_) return metadata_[found->second].second;
    // Makes a new iterator for each use, because the erase and the insertion below invalidate
    // older ones.
    const auto at = [this](std::size_t place) { return metadata_.begin() + static_cast<std::ptrdiff_t>(place); };
    if (found != metadataIndex_.end()) metadata_.erase(at(found->second));
    metadata_.emplace(at(defaultsFrom_), key, std::vector<std::u16string>());
    // Only the entries from here on have moved: the defaults that are left.
    for (std::size_t place = defaultsFrom_; place < metadata_.size(); ++place)
        metadataIndex_[metadata_[place].first] = place;
    // The reference points into metadata_, so it is good only until another key is added or moved.
    // The increment counts the new entry among the script's.
    return metadata_[defaultsFrom_++].second;
}

const epubBook::Metadata& epubBook::metadata() const { return metadata_; }

// The pointer leads into metadata_ and must not be kept while further metadata is added.
const std::vector<std::u16string>* epubBook::metadataValues(const std::u16string& key) const {
    const auto found = metadataIndex_.find(key);
    return found == metadataIndex_.end() ? nullptr : &metadata_[found->second].second;
}

std::u16string epubBook::firstLanguage() const { return firstValue(u"Language"); }

std::u16string epubBook::firstTitle() const { return firstValue(u"Title"); }

// A missing key and a key without values both give an empty string.
std::u16string epubBook::firstValue(const std::u16string& key) const {
    const std::vector<std::u16string>* values = metadataValues(key);
    return values && !values->empty() ? values->front() : std::u16string();
}

EpubVersion epubBook::version() const { return version_; }

void epubBook::setVersion(const std::u16string& name) {
    const std::optional<EpubVersion> version = epubVersionNamed(name);
    if (!version) throw epubRuntimeException(u"Not an EPUB version: \"" + name + u"\" (the versions are 2 and 3)");
    if (*version != version_ && folder_.pageCount() > 0)
        throw epubRuntimeException(u"EPUBVersion \"" + name + u"\" comes too late: it must be set before the first page");
    if (*version != EpubVersion::Epub3 && layout_ == Layout::Fixed)
        throw epubRuntimeException(u"EPUBVersion \"" + name + u"\" cannot hold the fixed layout set before: Layout \"fixed\" needs EPUB 3");
    // Assigned only after all checks, so a refused call keeps the old version. Naming the current
    // version again is accepted even when the book has pages.
    version_ = *version;
}

epubBook::Layout epubBook::layout() const { return layout_; }

epubResourcesFolder::Sizing epubBook::pictureSizing() const {
    return layout_ == Layout::Fixed ? epubResourcesFolder::Sizing::AtCopy : epubResourcesFolder::Sizing::WhenAsked;
}

void epubBook::setLayout(const std::u16string& name) {
    if (name == u"reflowable") {
        layout_ = Layout::Reflowable;
        return;
    }
    // Unlike the keys, the layout names are compared with their letter case: "Fixed" is refused.
    if (name != u"fixed") throw epubRuntimeException(u"Not a layout: \"" + name + u"\" (the layouts are fixed and reflowable)");
    // Together with the check in setVersion this keeps the rule that a fixed layout occurs only in
    // an EPUB 3 book, whichever of the two is set last.
    if (version_ != EpubVersion::Epub3)
        throw epubRuntimeException(u"Layout \"fixed\" needs an EPUB 3 book: set EPUBVersion \"3\" before it");
    layout_ = Layout::Fixed;
}

void epubBook::setCover(const std::u16string& path) { cover_.emplace(path); }

const epubCover* epubBook::cover() const { return cover_ ? &*cover_ : nullptr; }

// Can be called again without harm, as epubCover::place returns at once when its page exists.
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

// Copies the settings as they stand now, so it belongs after the last change to them and after the
// last page is added, the cover's included.
void epubBook::readyPagesForSaving() {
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
}

}  // namespace epub
