// The book's text-file writer: the platform's CR LF writer, failing with the book's exception.
#include "core/TextFileWriter.h"

#include "core/epubExceptions.h"
#include "platform/TextFile.h"

namespace epub {

void writeTextFile(const std::u16string& path, const std::string& bytes) {
    if (!platform::writeCrLfFile(path, bytes)) throw epubCantWriteFile(path);
}

void writeFileBytes(const std::u16string& path, const std::string& bytes) {
    if (!platform::writeWholeFile(path, bytes)) throw epubCantWriteFile(path);
}

}  // namespace epub
