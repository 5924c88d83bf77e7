// A style sheet or a font of the book.
#include "book/epubFileResource.h"

namespace epub {

epubFileResource::epubFileResource(const std::u16string& base, const std::u16string& path,
                                   ResourceKind kind)
    : epubResource(base, path), kind_(kind) {}

ResourceKind epubFileResource::kind() const { return kind_; }

}  // namespace epub
