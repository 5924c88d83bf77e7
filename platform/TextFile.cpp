#include "platform/TextFile.h"

#include <cstdio>
#include <memory>

#include "export/epubExceptions.h"
#include "platform/Strings.h"
#include "platform/TempPath.h"

namespace platform {

bool writeCrLfFile(const std::u16string& path, const std::string& bytes) {
    const std::string narrow = toUtf8(path);
    if (narrow.empty()) return false;
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 16);
    for (char c : bytes) {
        if (c == '\n') out.push_back('\r');
        out.push_back(c);
    }
    // Written beside the target and renamed over it, so that a write that breaks off part way
    // (a full disk) leaves the old file as it was.
    const std::size_t slash = narrow.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : narrow.substr(0, slash + 1);
    const std::string temp = folder + toUtf8(randomName(u".text%%%%%%%%.part"));
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(temp.c_str(), "wbx"), &std::fclose);
    if (!file) return false;
    const bool written = std::fwrite(out.data(), 1, out.size(), file.get()) == out.size();
    const bool closed = std::fclose(file.release()) == 0;
    if (written && closed && std::rename(temp.c_str(), narrow.c_str()) == 0) return true;
    std::remove(temp.c_str());
    return false;
}

}  // namespace platform

namespace epub {

void writeTextFile(const std::u16string& path, const std::string& bytes) {
    if (!platform::writeCrLfFile(path, bytes)) throw epubCantWriteFile(path);
}

}  // namespace epub
