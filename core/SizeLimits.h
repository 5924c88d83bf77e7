#pragma once
// How large the files of a book may be: one answer for what goes in and what comes out, so that
// the plug-in never makes a book its own tools refuse. Sizes are checked before a file is read.
#include <cstdint>

namespace epub {

// A file copied into a book (picture, font) and an image extracted from one. No picture of a
// book comes near it; more would let a small hostile book, or a sparse file, fill the disk.
constexpr std::uint64_t kCopiedFileLimit = 1ull << 30;

// A page is read whole and cleaned in memory, at a few hundred times its size at worst; the
// largest single-file HTML documents in use (a whole standard or manual on one page) are about 15 MB.
constexpr std::uint64_t kPageSizeLimit = 32ull << 20;

// A style sheet is read whole to rewrite its references; real ones stay below a few MB.
constexpr std::uint64_t kStyleSheetSizeLimit = 16ull << 20;

// The images one extraction writes, together: this many times the book's size, and at least
// kCopiedFileLimit, so that every picture the plug-in lets into a book comes out again. Images
// are stored compressed already (JPEG, PNG, GIF) or as text that deflates a few times (SVG);
// only a crafted archive inflates further.
constexpr std::uint64_t kExtractionRatio = 32;

// Megabytes, for the messages that name a limit.
constexpr std::uint64_t megabytes(std::uint64_t bytes) { return bytes >> 20; }

}  // namespace epub
