#pragma once
// The book's text-file writer: the platform's CR LF writer, failing with the book's exception.
#include <string>

namespace epub {

// writeCrLfFile, raising epubCantWriteFile with the path on failure.
void writeTextFile(const std::u16string& path, const std::string& bytes);

// writeWholeFile (the bytes as they are), raising epubCantWriteFile with the path on failure.
void writeFileBytes(const std::u16string& path, const std::string& bytes);

// writeTextFile for a file the caller makes anew: written in place (platform::writeNewFile), not
// beside it and renamed. A file already at the path is replaced.
void writeNewTextFile(const std::u16string& path, const std::string& bytes);

}  // namespace epub
