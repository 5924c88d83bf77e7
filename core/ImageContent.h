#pragma once
// What a picture file's bytes say it is, whatever its name: its type, its size, and whether it
// moves.
#include <optional>
#include <string>
#include <string_view>

#include "core/FileKinds.h"

namespace epub {

// How many first bytes of a file tell its picture type: the signatures of binary pictures lie in
// its first bytes, but an SVG drawing may declare its entities at length (drawing programs do)
// before its svg element.
constexpr std::size_t kImageHeadBytes = 64 << 10;

// The image type that the first bytes of a file show by their signature (PNG, JPEG, GIF, BMP,
// TIFF, or SVG: XML whose first element is svg); null when they show none of these.
const FileType* imageTypeOfBytes(std::string_view head);

// Why `head`, the first kImageHeadBytes bytes of a file (or all of a shorter one), is no picture
// of the type its lower-case extension names ("its bytes are not those of a JPEG picture");
// empty when it is one, or when the extension names no picture.
std::u16string pictureMismatch(const std::string& lowerExtension, std::string_view head);

// The same for the file at `path`, read from its start; null when it shows none or cannot be
// read.
const FileType* imageTypeOfFile(const std::u16string& path);

// Whether the picture at `path` shows more than one frame: a GIF with several images or a PNG
// with an animation control of several frames (APNG). False for any other file, and for one
// that cannot be read.
bool isAnimatedImage(const std::u16string& path);

// The size a picture is shown at, in CSS pixels.
struct PictureSize {
    unsigned width;
    unsigned height;
};

// The size of the picture at `path` as a browser shows it: a JPEG's frame (turned as its Exif
// orientation says), a PNG's header, a GIF's logical screen, an SVG drawing's width and height
// (in px, in, cm, mm, pt or pc; one of them missing, or given in % or em, follows from its
// viewBox), else its viewBox. None when the file says no size, or cannot be read.
std::optional<PictureSize> pictureSizeOfFile(const std::u16string& path);

}  // namespace epub
