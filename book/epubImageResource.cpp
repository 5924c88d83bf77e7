// An image file of the book.
#include "book/epubImageResource.h"

namespace epub {

// Caches the picture's size, read through the path the base class keeps.
epubImageResource::epubImageResource(const std::u16string& base, const std::u16string& path)
    : epubResource(base, path) {}

ResourceKind epubImageResource::kind() const { return ResourceKind::Image; }

std::optional<PictureSize> epubImageResource::size() {
    if (!measured_) setSize(pictureSizeOfFile(fullPath()));
    return size_;
}

void epubImageResource::setSize(std::optional<PictureSize> size) {
    size_ = size;
    // Set even for an empty size, so size() does not read the file again.
    measured_ = true;
}

}  // namespace epub
