#include "tools/EPubExtraction.h"

#include <lua.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

#include "platform/Interruption.h"
#include "platform/Strings.h"
#include "plugin/ResultCallback.h"
#include "tools/CEPubExtractException.h"
#include "tools/CZipException.h"
#include "tools/CZipReader.h"

namespace epub {

namespace {

std::string withSlashes(std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

// The last component of an entry name. Only this part reaches the output path, so neither ".."
// components nor absolute names can lead outside the output folder.
std::string fileNameOf(const std::string& name) {
    const std::string slashed = withSlashes(name);
    const std::size_t slash = slashed.rfind('/');
    return slash == std::string::npos ? slashed : slashed.substr(slash + 1);
}

struct FileCloser {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};

}  // namespace

bool IsImageEntry(const std::string& name) {
    static const std::string prefix = "oebps/images";
    return withSlashes(platform::asciiLower(name)).compare(0, prefix.size(), prefix) == 0;
}

bool WriteEntryToFile(CZipReader& reader, int index, const std::string& path) {
    std::vector<unsigned char> bytes;
    if (!reader.ReadEntry(index, bytes)) return false;
    const std::u16string widePath = platform::fromUtf8(path);
    if (widePath.empty()) return false;
    const std::string filePath = platform::toUtf8(widePath);
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(filePath.c_str(), "wb"));
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
    // A short write (full disk) leaves no half-written image behind.
    if (std::fclose(file.release()) != 0 || !written) {
        std::remove(filePath.c_str());
        return false;
    }
    return true;
}

namespace {

// The images of an extraction that the process's interruption broke off are taken away again:
// an interrupted process leaves nothing it wrote.
class InterruptedExtraction {
public:
    explicit InterruptedExtraction(std::vector<std::string>& paths) : paths_(paths) {}
    ~InterruptedExtraction() {
        if (!platform::interrupted()) return;
        for (const auto& path : paths_) std::remove(path.c_str());
        paths_.clear();
    }
    InterruptedExtraction(const InterruptedExtraction&) = delete;
    InterruptedExtraction& operator=(const InterruptedExtraction&) = delete;

private:
    std::vector<std::string>& paths_;
};

}  // namespace

void ExtractImages(const std::string& outdir, std::vector<std::string>& paths, CZipReader& reader) {
    const int count = reader.EntryCount();
    paths.clear();
    InterruptedExtraction guard(paths);
    // An empty text names no folder; joined with "/" it would put the images into the root folder.
    const bool noFolder = outdir.empty();
    for (int i = 0; i < count; ++i) {
        if (platform::interrupted()) throw CEPubExtractException();
        const std::string name = reader.EntryName(i);
        std::uint64_t size = 0;
        if (!reader.EntrySize(i, size) || size == 0) continue;
        if (!IsImageEntry(name)) continue;
        const std::string fileName = fileNameOf(name);
        // "outdir/", "outdir/." and "outdir/.." name folders, never an image file.
        if (noFolder || fileName.empty() || fileName == "." || fileName == "..") throw CEPubExtractException();
        const std::string path = outdir + "/" + fileName;
        if (!WriteEntryToFile(reader, i, path)) throw CEPubExtractException();
        paths.push_back(path);
    }
}

}  // namespace epub

namespace {

struct Extraction {
    std::vector<std::string> paths;
    std::string failure;  // the report's message; empty on success
};

Extraction extract(const std::string& epubPath, const std::string& outdir) {
    Extraction result;
    try {
        CZipReader reader(platform::fromUtf8(epubPath));
        epub::ExtractImages(outdir, result.paths, reader);
        reader.CloseArchive();
    } catch (const epub::CEPubExtractException& e) {
        result.failure = e.what();
    } catch (const CZipException& e) {
        result.failure = e.what();
    } catch (const std::exception&) {
        result.failure = "unknown error";
    }
    return result;
}

// A text with an embedded NUL reads as empty: cut at the NUL it would name another file or folder
// than the one the script gave.
std::string textOf(const char* data, size_t length) {
    if (std::memchr(data, '\0', length) != nullptr) return std::string();
    return std::string(data, length);
}

// Pushes the paths (light userdata, argument 1) as a list.
int pushPathTable(lua_State* L) {
    const auto& paths = *static_cast<const std::vector<std::string>*>(lua_touserdata(L, 1));
    lua_createtable(L, static_cast<int>(paths.size()), 0);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        lua_pushlstring(L, paths[i].data(), paths[i].size());
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}

}  // namespace

int luaFromEPub(lua_State* L) {
    if (lua_gettop(L) != 2 || !lua_isstring(L, 1) || !lua_isstring(L, 2)) {
        reportFail("FromEPub", "Invalid arguments", L);
        return 0;
    }
    // Lua errors unwind without running destructors: the texts are read before anything that
    // needs destroying exists, and the table is built under a protected call.
    size_t epubLength = 0;
    size_t outdirLength = 0;
    const char* epubPath = lua_tolstring(L, 1, &epubLength);
    const char* outdir = lua_tolstring(L, 2, &outdirLength);
    int status = 0;
    {
        Extraction result = extract(textOf(epubPath, epubLength), textOf(outdir, outdirLength));
        if (!result.failure.empty()) {
            reportFail("FromEPub", result.failure, L);
            return 0;
        }
        if (result.paths.empty()) {
            reportOk("FromEPub", L);
            return 0;
        }
        lua_pushcfunction(L, pushPathTable);
        lua_pushlightuserdata(L, &result.paths);
        status = lua_pcall(L, 1, 1, 0);
    }
    if (status != 0) return lua_error(L);
    reportOk("FromEPub", L);
    return 1;
}
