#pragma once
// The version of EPUB a book is written for, where what a page may hold depends on it.
namespace epub {

enum class EpubVersion {
    Epub2,  // the books written today: XHTML 1.1 pages, MathML only behind an ops:switch
    Epub3,  // XHTML5 pages, which hold MathML as it is
};

// The version every book is written for.
constexpr EpubVersion kBookVersion = EpubVersion::Epub2;

}  // namespace epub
