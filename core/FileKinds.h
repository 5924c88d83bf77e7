#pragma once
// The one table of file kinds and media types, by file-name extension.
#include <string>

namespace epub {

enum class FileKind {
    Page,        // a text page of the reading order
    Image,       // a picture
    Style,       // a CSS style sheet
    Font,        // a font file a style sheet loads
    Navigation,  // the NCX table of contents
    Book,        // an EPUB file
    Unknown,
};

struct FileType {
    const char* extension;  // lower case, without the dot
    FileKind kind;
    const char16_t* mediaType;
    // Every EPUB 2 reading system shows it: the book can carry it without a fallback.
    bool core = false;
};

// The entry for a lower-case extension, or null when the table has none.
const FileType* fileTypeOf(const std::string& lowerExtension);

// The kind and the media type of the file `path` names, by its extension in any letter case;
// Unknown and the empty string when the table does not know it.
FileKind fileKindOf(const std::u16string& path);
std::u16string mediaTypeOf(const std::u16string& path);

// Whether `path` names, by its extension, an image the book can carry without a fallback.
bool isCoreImage(const std::u16string& path);

// The first entry (the usual extension) with this media type, in any letter case; null when none.
const FileType* fileTypeOfMediaType(const std::u16string& mediaType);

}  // namespace epub
