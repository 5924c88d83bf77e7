#pragma once
// The book being built: identifier, metadata and the working folder holding its resources.
#include <boost/unordered_map.hpp>
#include <memory>
#include <string>
#include <vector>

#include "book/epubResourcesFolder.h"
#include "core/FileKinds.h"

namespace epub {

class epubHtmlResource;

class epubBook {
public:
    using MetadataMap = boost::unordered_map<std::u16string, std::vector<std::u16string>>;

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
    void addMetadata(const std::u16string& key, const std::u16string& value);
    const MetadataMap& metadata() const;
    // The first value of "Language"; the default while the script has set none.
    std::u16string firstLanguage() const;
    std::u16string identifier() const;
    epubResourcesFolder& folder();
    const epubResourcesFolder& folder() const;
    std::u16string workingFolderPath() const;

    // Folders whose files every page imported from now on may bring in, besides those under
    // its own folder; with their symbolic links resolved. Raises epubRuntimeException naming
    // a value that names no folder.
    void addResourceRoot(const std::u16string& folder);
    const std::vector<std::u16string>& resourceRoots() const;

    // Whether the book may load a resource of this kind from the net instead of carrying it, as
    // the version of EPUB it is written for has it: an EPUB 2 book may not load anything.
    bool mayLoadRemote(FileKind kind) const;

    std::shared_ptr<epubHtmlResource> addPage();
    void saveResources();

    // "PUBLISHER" -> "Publisher": lower-case all, then upper-case the first (ASCII only).
    static std::u16string normaliseKey(const std::u16string& key);

    static constexpr const char16_t* kDefaultLanguage = u"en";

private:
    void addLanguage(const std::u16string& tag);

    epubResourcesFolder folder_;
    std::u16string identifier_;
    MetadataMap metadata_;
    bool languageChosen_ = false;
    std::vector<std::u16string> resourceRoots_;
};

}  // namespace epub
