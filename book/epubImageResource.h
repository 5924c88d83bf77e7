#pragma once
// An image file of the book.
#include "book/epubResource.h"

namespace epub {

// An image copied into the book; its file already holds its content, so save does nothing.
class epubImageResource : public virtual epubResource {
public:
    epubImageResource(const std::u16string& base, const std::u16string& path);
    ResourceKind kind() const override;
    void save() override;
};

}  // namespace epub
