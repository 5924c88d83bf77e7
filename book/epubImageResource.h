#pragma once
// An image file of the book.
#include "book/epubResource.h"

namespace epub {

// An image copied into the book; its file holds its content.
class epubImageResource : public virtual epubResource {
public:
    epubImageResource(const std::u16string& base, const std::u16string& path);
    ResourceKind kind() const override;
};

}  // namespace epub
