// The version of EPUB a book is written for, where what a page may hold depends on it.
#include "core/EpubVersion.h"

namespace epub {

std::optional<EpubVersion> epubVersionNamed(const std::u16string& name) {
    if (name == u"2") return EpubVersion::Epub2;
    if (name == u"3") return EpubVersion::Epub3;
    return std::nullopt;
}

}  // namespace epub
