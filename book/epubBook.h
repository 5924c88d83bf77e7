#pragma once
// The book being built: identifier, metadata and the working folder holding its resources.
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "book/epubCover.h"
#include "book/epubResourcesFolder.h"
#include "core/EpubVersion.h"
#include "core/FileKinds.h"

namespace epub {

class epubHtmlResource;

class epubBook {
public:
    // A normalised key and its values, in the order they were added.
    using MetadataEntry = std::pair<std::u16string, std::vector<std::u16string>>;
    // The keys in the order the script first set each; the defaults (Publisher, Language) that
    // the script has not set come after them, in that order.
    using Metadata = std::vector<MetadataEntry>;

    // Creates the working folder; raises epubCantCreateEpub.
    epubBook();
    epubBook(const epubBook&) = delete;
    epubBook& operator=(const epubBook&) = delete;
    virtual ~epubBook();

    // "Language" takes well-formed language tags only (else raises epubRuntimeException naming
    // the value); the first one replaces the default, a repeated one is kept once.
    // The first value under CustomID (any letter case) also replaces the random identifier
    // with the name-based one of that value.
    // "ResourceRoot" (any letter case) is no metadata: it adds a resource root (below).
    // "EPUBVersion" (any letter case) is no metadata either: it sets the version (below).
    // "Cover" (any letter case) makes the picture it names the book's cover (below).
    // "Layout" (any letter case) is no metadata: it sets the layout of its picture pages (below).
    void addMetadata(const std::u16string& key, const std::u16string& value);
    const Metadata& metadata() const;
    // The values of a normalised key; null when the book has no such key.
    const std::vector<std::u16string>* metadataValues(const std::u16string& key) const;
    // The first value of "Language"; the default while the script has set none.
    std::u16string firstLanguage() const;
    // The first value of "Title"; empty while the script has set none.
    std::u16string firstTitle() const;
    std::u16string identifier() const;
    epubResourcesFolder& folder();
    const epubResourcesFolder& folder() const;
    std::u16string workingFolderPath() const;

    // Folders whose files every page imported from now on may bring in, besides those under
    // its own folder; with their symbolic links resolved. Raises epubRuntimeException naming
    // a value that names no folder.
    void addResourceRoot(const std::u16string& folder);
    const std::vector<std::u16string>& resourceRoots() const;

    // The version of EPUB the book is written for: what its package holds and what its pages
    // may hold. The script chooses it before the first page, since what a page brings in is
    // decided when it is imported; raises epubRuntimeException naming a value that is not "2"
    // or "3", and on a change once the book has a page.
    EpubVersion version() const;
    void setVersion(const std::u16string& name);

    // How the book's picture pages are laid out: reflowing like its text, or each a fixed page
    // of its picture's size (EPUB 3 only). Raises epubRuntimeException naming a value that is not
    // "fixed" or "reflowable", and naming the version when "fixed" is set in an EPUB 2 book; a
    // fixed layout keeps the book EPUB 3 (setVersion("2") then raises). It holds for every
    // picture page, those inserted before it too: the last one set counts.
    enum class Layout { Reflowable, Fixed };
    Layout layout() const;
    void setLayout(const std::u16string& name);
    // When a picture page's picture has its size read: as it is copied in when the layout is
    // fixed already, else only if the layout is fixed by the time the book is closed.
    epubResourcesFolder::Sizing pictureSizing() const;

    // The picture the script chose for the cover, checked when chosen (raises
    // epubRuntimeException naming the path and why it is none); the last choice counts. It
    // goes into the book, with a page of its own first in the reading order, when the book is
    // closed (placeCover), so that it is stored once, with the pages' pictures.
    void setCover(const std::u16string& path);
    const epubCover* cover() const;
    // Puts the chosen cover into the book, once; raises what adding its picture or page raises.
    void placeCover();

    // Whether the book may load a resource of this kind from the net instead of carrying it, as
    // its version of EPUB has it: an EPUB 2 book nothing, an EPUB 3 book the fonts of its style
    // sheets (the package lists them).
    bool mayLoadRemote(FileKind kind) const;

    std::shared_ptr<epubHtmlResource> addPage();
    // Gives every page what it is saved for: the book's version of EPUB, and the book's first
    // language, for a page that declares none of its own. Pages may then be saved one by one, on
    // any thread.
    void readyPagesForSaving();

    // "PUBLISHER" -> "Publisher": lower-case all, then upper-case the first (ASCII only).
    static std::u16string normaliseKey(const std::u16string& key);

    static constexpr const char16_t* kDefaultLanguage = u"en";

private:
    std::u16string firstValue(const std::u16string& key) const;
    void addLanguage(const std::u16string& tag);
    // The values of `key` as the script sets them: a key new to the book, or a default the
    // script sets for the first time (its default value gone), takes its place after the keys
    // set before it.
    std::vector<std::u16string>& scriptValues(const std::u16string& key);

    epubResourcesFolder folder_;
    std::u16string identifier_;
    Metadata metadata_;
    std::map<std::u16string, std::size_t> metadataIndex_;  // key -> its place in metadata_
    std::size_t defaultsFrom_ = 0;  // metadata_ from here on: defaults the script has not set
    std::vector<std::u16string> resourceRoots_;
    EpubVersion version_ = kDefaultEpubVersion;
    Layout layout_ = Layout::Reflowable;
    std::optional<epubCover> cover_;
};

}  // namespace epub
