#pragma once
// The user's temporary directory and unique names inside it.
#include <string>

namespace platform {

// $TMPDIR when it is set and not empty, else "/tmp"; no trailing separator.
std::u16string userTempDirectory();

// The temporary directory joined with `pattern`, each '%' replaced by a random lower-case
// hexadecimal digit. Creates nothing.
std::u16string uniqueTempPath(const std::u16string& pattern);

// uniqueTempPath(u"epubConverter_%%%%%%%%.tmp"): the name of every working folder and
// temporary file of an export.
std::u16string tempFilePath();

}  // namespace platform
