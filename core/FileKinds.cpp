// The one table of file kinds and media types, by file-name extension.
#include "core/FileKinds.h"

#include <cstring>
#include <iterator>

#include "core/LowerExtension.h"

namespace epub {

namespace {

const FileType kTable[] = {
    {"gif", FileKind::Image, u"image/gif"},
    {"jpg", FileKind::Image, u"image/jpeg"},
    {"jpeg", FileKind::Image, u"image/jpeg"},
    {"png", FileKind::Image, u"image/png"},
    {"svg", FileKind::Image, u"image/svg+xml"},
    {"bmp", FileKind::Image, u"image/bmp"},
    {"tif", FileKind::Image, u"image/tiff"},
    {"tiff", FileKind::Image, u"image/tiff"},
    {"css", FileKind::Style, u"text/css"},
    {"ttf", FileKind::Font, u"application/x-font-ttf"},
    {"otf", FileKind::Font, u"application/vnd.ms-opentype"},
    {"woff", FileKind::Font, u"application/font-woff"},
    {"ncx", FileKind::Navigation, u"application/x-dtbncx+xml"},
    {"html", FileKind::Page, u"application/xhtml+xml"},
    {"htm", FileKind::Page, u"application/xhtml+xml"},
    {"xhtml", FileKind::Page, u"application/xhtml+xml"},
    {"xml", FileKind::Page, u"application/xml"},
    {"epub", FileKind::Book, u"application/epub+zip"},
};

}  // namespace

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

}  // namespace epub
