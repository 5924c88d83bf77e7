#pragma once
// The user's temporary directory and unique names inside it.
#include <string>

namespace platform {

// $TMPDIR when it is set and not empty, else "/tmp"; no trailing separator.
std::u16string userTempDirectory();

// `pattern` with each '%' replaced by a random lower-case hexadecimal digit.
std::u16string randomName(const std::u16string& pattern);

// The temporary directory joined with randomName(pattern). Creates nothing.
std::u16string uniqueTempPath(const std::u16string& pattern);

// uniqueTempPath(u"epubConverter_%%%%%%%%.tmp"): the name of every working folder and
// temporary file of an export.
std::u16string tempFilePath();

// Creates the directory `path` with whichever of its parents are missing, open to its owner only
// (0700, whatever the umask). True only when `path` itself was newly made; on failure the parents
// made here are taken away again.
bool createNewDirectory(const std::u16string& path);

}  // namespace platform
