#pragma once
// An image file of the book.
#include <optional>

#include "book/epubResource.h"
#include "core/ImageContent.h"

namespace epub {

// An image copied into the book; its file holds its content.
class epubImageResource : public virtual epubResource {
public:
    epubImageResource(const std::u16string& base, const std::u16string& path);
    ResourceKind kind() const override;
    // The size a browser shows the picture at (pictureSizeOf); none when its file says none. Read
    // off its file when first asked, unless it was given when the picture was copied in.
    std::optional<PictureSize> size();
    void setSize(std::optional<PictureSize> size);

private:
    bool measured_ = false;
    std::optional<PictureSize> size_;
};

}  // namespace epub
