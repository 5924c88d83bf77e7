// The book's text-file writer: the platform's CR LF writer, failing with the book's exception.
#include "core/TextFileWriter.h"

#include <cerrno>

#include "core/epubExceptions.h"
#include "platform/TextFile.h"

namespace epub {

void writeTextFile(const std::u16string& path, const std::string& bytes) {
    if (!platform::writeCrLfFile(path, bytes)) throw epubCantWriteFile(path);
}

void writeNewTextFile(const std::u16string& path, const std::string& bytes) {
    const std::string text = platform::withCrLf(bytes);
    if (platform::writeNewFile(path, text)) return;
    // Not the caller's file: it goes, as one that writeTextFile replaced would.
    if (errno == EEXIST && platform::writeWholeFile(path, text)) return;
    throw epubCantWriteFile(path);
}

void writeFileBytes(const std::u16string& path, const std::string& bytes) {
    if (!platform::writeWholeFile(path, bytes)) throw epubCantWriteFile(path);
}

}  // namespace epub
