#pragma once
// A style sheet or a font of the book.
#include "book/epubResource.h"

namespace epub {

// A file copied into the book whose content the import has already written (a style sheet with
// its references rewritten, a font as it is).
class epubFileResource : public epubResource {
public:
    epubFileResource(const std::u16string& base, const std::u16string& path, ResourceKind kind);
    ResourceKind kind() const override;

private:
    ResourceKind kind_;
};

}  // namespace epub
