#include "book/epubImageResource.h"

namespace epub {

epubImageResource::epubImageResource(const std::u16string& base, const std::u16string& path)
    : epubResource(base, path) {}

int epubImageResource::kind() const { return 0; }

void epubImageResource::save() {}

}  // namespace epub
