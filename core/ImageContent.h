#pragma once
// What a picture file's bytes say it is, whatever its name: its type, and whether it moves.
#include <string>
#include <string_view>

#include "core/FileKinds.h"

namespace epub {

// The image type that the first bytes of a file show by their signature (PNG, JPEG, GIF, BMP,
// TIFF, or SVG: XML whose first element is svg); null when they show none of these.
const FileType* imageTypeOfBytes(std::string_view head);

// The same for the file at `path`, read from its start; null when it shows none or cannot be
// read.
const FileType* imageTypeOfFile(const std::u16string& path);

// Whether the picture at `path` shows more than one frame: a GIF with several images or a PNG
// with an animation control of several frames (APNG). False for any other file, and for one
// that cannot be read.
bool isAnimatedImage(const std::u16string& path);

}  // namespace epub
