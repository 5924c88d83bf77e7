#pragma once
// A style sheet or a font of the book.
#include <string>
#include <vector>

#include "book/epubResource.h"

namespace epub {

// A file a style sheet of the book loads from the net rather than from the book.
struct RemoteReference {
    std::string url;            // as the book's copy of the style sheet writes it
    std::u16string mediaType;   // of the file it names, by its extension
};

// A file copied into the book whose content the import has already written (a style sheet with
// its references rewritten, a font as it is).
class epubFileResource : public epubResource {
public:
    epubFileResource(const std::u16string& base, const std::u16string& path, ResourceKind kind);
    ResourceKind kind() const override;

    // What the import let the style sheet keep of its remote references, in the order the sheet
    // names them: the package lists these, and no other, as what the sheet loads from the net.
    // Empty for a font, and for a sheet that loads nothing from the net.
    const std::vector<RemoteReference>& remoteReferences() const;
    void setRemoteReferences(std::vector<RemoteReference> references);

private:
    ResourceKind kind_;
    std::vector<RemoteReference> remoteReferences_;
};

}  // namespace epub
