#include "platform/TextFile.h"

#include <cstdio>
#include <memory>

#include "export/epubExceptions.h"
#include "platform/Strings.h"

namespace platform {

bool writeCrLfFile(const std::u16string& path, const std::string& bytes) {
    std::string narrow = toUtf8(path);
    if (narrow.empty()) return false;
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(narrow.c_str(), "wb"), &std::fclose);
    if (!file) return false;
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 16);
    for (char c : bytes) {
        if (c == '\n') out.push_back('\r');
        out.push_back(c);
    }
    bool written = std::fwrite(out.data(), 1, out.size(), file.get()) == out.size();
    return std::fclose(file.release()) == 0 && written;
}

}  // namespace platform

namespace epub {

void writeTextFile(const std::u16string& path, const std::string& bytes) {
    if (!platform::writeCrLfFile(path, bytes)) throw epubCantWriteFile(path);
}

}  // namespace epub
