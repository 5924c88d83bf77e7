// The one table of file kinds and media types, by file-name extension.
#include "core/FileKinds.h"

#include <cstring>
#include <iterator>

#include "core/LowerExtension.h"
#include "platform/Strings.h"

namespace epub {

namespace {

// Classifies files by extension through one constant table, which both lookups scan from the top.
// The path functions lower the extension, find its row and read the kind, media type or core flag
// from it. Row order matters where media types repeat: the first row wins, so image/jpeg gives
// jpg, not jpeg. Rows that leave out the last value are not core.
const FileType kTable[] = {
    {"gif", FileKind::Image, u"image/gif", true},
    {"jpg", FileKind::Image, u"image/jpeg", true},
    {"jpeg", FileKind::Image, u"image/jpeg", true},
    {"png", FileKind::Image, u"image/png", true},
    {"svg", FileKind::Image, u"image/svg+xml", true},
    {"bmp", FileKind::Image, u"image/bmp"},
    {"tif", FileKind::Image, u"image/tiff"},
    {"tiff", FileKind::Image, u"image/tiff"},
    {"css", FileKind::Style, u"text/css", true},
    {"ttf", FileKind::Font, u"application/x-font-ttf"},
    {"otf", FileKind::Font, u"application/vnd.ms-opentype"},
    {"woff", FileKind::Font, u"application/font-woff"},
    {"woff2", FileKind::Font, u"font/woff2"},
    {"ncx", FileKind::Navigation, u"application/x-dtbncx+xml", true},
    {"html", FileKind::Page, u"application/xhtml+xml", true},
    {"htm", FileKind::Page, u"application/xhtml+xml", true},
    {"xhtml", FileKind::Page, u"application/xhtml+xml", true},
    {"xml", FileKind::Page, u"application/xml"},
    {"epub", FileKind::Book, u"application/epub+zip"},
};

}  // namespace

// The comparison is exact, so "PNG" finds nothing; callers lower the case first. The pointer leads
// into the static table: it stays valid and must not be freed.
const FileType* fileTypeOf(const std::string& lowerExtension) {
    for (const FileType& type : kTable)
        if (lowerExtension == type.extension) return &type;
    return nullptr;
}

FileKind fileKindOf(const std::u16string& path) {
    const FileType* type = fileTypeOf(lowerExtension(path));
    return type ? type->kind : FileKind::Unknown;
}

std::u16string mediaTypeOf(const std::u16string& path) {
    const FileType* type = fileTypeOf(lowerExtension(path));
    return type ? type->mediaType : std::u16string();
}

bool isCoreImage(const std::u16string& path) {
    const FileType* type = fileTypeOf(lowerExtension(path));
    // The kind is tested too, because css, ncx and page rows are also core.
    return type && type->kind == FileKind::Image && type->core;
}

const FileType* fileTypeOfMediaType(const std::u16string& mediaType) {
    // Only letter case is evened out: "IMAGE/PNG" matches, but a type followed by parameters does
    // not.
    const std::u16string lower = platform::asciiLower(mediaType);
    for (const FileType& type : kTable)
        if (lower == type.mediaType) return &type;
    return nullptr;
}

}  // namespace epub
