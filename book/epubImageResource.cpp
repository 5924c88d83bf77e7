// An image file of the book.
#include "book/epubImageResource.h"

namespace epub {

epubImageResource::epubImageResource(const std::u16string& base, const std::u16string& path)
    : epubResource(base, path) {}

ResourceKind epubImageResource::kind() const { return ResourceKind::Image; }

}  // namespace epub
