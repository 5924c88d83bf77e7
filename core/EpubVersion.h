#pragma once
// The version of EPUB a book is written for, where what a page may hold depends on it.
#include <optional>
#include <string>

namespace epub {

enum class EpubVersion {
    Epub2,  // the books written today: XHTML 1.1 pages, MathML only behind an ops:switch
    Epub3,  // XHTML5 pages, which hold MathML as it is
};

// The version of a book whose script asks for none.
constexpr EpubVersion kDefaultEpubVersion = EpubVersion::Epub2;

// The version a script names: "2" or "3", exactly; none for any other text.
std::optional<EpubVersion> epubVersionNamed(const std::u16string& name);

}  // namespace epub
