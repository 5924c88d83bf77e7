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
};

// The entry for a lower-case extension, or null when the table has none.
const FileType* fileTypeOf(const std::string& lowerExtension);

// The kind and the media type of the file `path` names, by its extension in any letter case;
// Unknown and the empty string when the table does not know it.
FileKind fileKindOf(const std::u16string& path);
std::u16string mediaTypeOf(const std::u16string& path);

}  // namespace epub
