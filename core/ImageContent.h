#pragma once
// What a picture file's bytes say it is, whatever its name: its type, its size, and whether it
// moves.
#include <optional>
#include <string>
#include <string_view>

#include "core/FileKinds.h"

namespace epub {

// How many first bytes of a file are read to tell its picture type: the signatures of binary
// pictures lie in its first bytes, and so does the first start tag of most SVG drawings.
constexpr std::size_t kFirstHeadBytes = 512;
// How many first bytes of a file tell its picture type at most: an SVG drawing may declare its
// entities at length (drawing programs do) before its svg element.
constexpr std::size_t kImageHeadBytes = 64 << 10;

// The image type that the first bytes of a file show by their signature (PNG, JPEG, GIF, BMP,
// TIFF, or SVG: XML whose first element is svg); null when they show none of these.
const FileType* imageTypeOfBytes(std::string_view head);

// The head of the open file `fd`: its first bytes, as many as its picture type needs to show,
// which are kFirstHeadBytes, or up to kImageHeadBytes for an XML text whose first start tag lies
// beyond those (all of a shorter file; none when it cannot be read). Read with pread: the
// offset of `fd` stays where it was.
std::string pictureHead(int fd);

// Why a file whose head shows the picture type `shown` (imageTypeOfBytes; null for none) is no
// picture of the type its lower-case extension names ("its bytes are not those of a JPEG
// picture"); empty when it is one, or when the extension names no picture.
std::u16string pictureMismatch(const std::string& lowerExtension, const FileType* shown);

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

// The size of a picture as a browser shows it, from `head`, the head of the open file `fd`
// (pictureHead): a JPEG's frame (turned as its Exif orientation says), read on from the head
// when its segments before the frame outgrow it; a PNG's header; a GIF's logical screen; an SVG
// drawing's width and height (in px, in, cm, mm, pt or pc; one of them missing, or given in % or
// em, follows from its viewBox), else its viewBox. None when the file says no size.
std::optional<PictureSize> pictureSizeOf(std::string_view head, int fd);

// The same for the picture at `path`; none also when it cannot be read.
std::optional<PictureSize> pictureSizeOfFile(const std::u16string& path);

}  // namespace epub
