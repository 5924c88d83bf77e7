// A style sheet or a font of the book.
#include "book/epubFileResource.h"

#include <utility>

namespace epub {

// Adds to the base resource a kind fixed at construction and a list that stays empty until set.
epubFileResource::epubFileResource(const std::u16string& base, const std::u16string& path,
                                   ResourceKind kind)
    : epubResource(base, path), kind_(kind) {}

ResourceKind epubFileResource::kind() const { return kind_; }

const std::vector<RemoteReference>& epubFileResource::remoteReferences() const { return remoteReferences_; }

// Replaces the whole list, so a caller passes all the references at once.
void epubFileResource::setRemoteReferences(std::vector<RemoteReference> references) {
    remoteReferences_ = std::move(references);
}

}  // namespace epub
