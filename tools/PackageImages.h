#pragma once
// Which entries of a book are its images: those its package document lists with an image media
// type, or, when the package cannot be read, every entry with an image file extension.
#include <string>
#include <vector>

class CZipReader;

namespace epub {

// True when the name ends in an image file extension (any letter case).
bool IsImageEntry(const std::string& name);

// The image entries' indices, in archive order, each once.
std::vector<int> ImageEntries(const CZipReader& reader);

// The entry name an href of the package document at `packagePath` refers to: resolved against
// the package's folder, percent-decoded, "." and ".." applied. Empty for an href that leaves the
// archive's root, names another scheme or names no file.
std::string ResolveHref(const std::string& packagePath, const std::string& href);

}  // namespace epub
