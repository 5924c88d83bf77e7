// FromEPub and CompareEPubs on a book of about 10 MB, next to what unzip and cmp take for the
// same work: the floor for reading every entry of two books, and for unpacking the images.
#include <benchmark/benchmark.h>
#include <zip.h>

#include <boost/filesystem.hpp>
#include <cstdlib>
#include <lua.hpp>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "plugin/CompareEPubsFunction.h"
#include "plugin/FromEPubFunction.h"

namespace fs = boost::filesystem;

namespace {

// Times the Lua functions FromEPub and CompareEPubs against shell commands that do comparable work
// with unzip and cmp. All four benchmarks share one generated book and its copy, built in a
// temporary folder by the first call of books(), which each makes before its timed loop. The two
// Lua benchmarks each make a Script of their own, call the function through it and check the value
// left on top of its stack. A failed check marks the run with an error, and each benchmark reports
// bytes per second.
constexpr int kImages = 40;
// 40 images of 256 KiB make 10,485,760 bytes, nearly the whole book and what the two image
// benchmarks count per iteration.
constexpr std::size_t kImageSize = 256 * 1024;
constexpr int kPages = 40;

void addEntry(zip_t* archive, const std::string& name, const std::string& content, bool store) {
    // libzip takes ownership of the copy and frees it.
    void* copy = std::malloc(content.size());
    std::copy(content.begin(), content.end(), static_cast<char*>(copy));
    // libzip reads the buffer only when zip_close writes the archive, by which time `content` may
    // be gone, so it gets a heap copy.
    zip_source_t* source = zip_source_buffer(archive, copy, content.size(), 1);
    const zip_int64_t index = zip_file_add(archive, name.c_str(), source, 0);
    if (index < 0) throw std::runtime_error("cannot add " + name);
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                             store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
}

// Random image data (incompressible, like JPEG) and text pages, plus the package documents.
void writeBook(const std::string& path) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) throw std::runtime_error("cannot create " + path);
    // The fixed seed gives the same image bytes on every run, which keeps timings comparable.
    std::mt19937 random(42);
    // An EPUB container wants this entry first and uncompressed, so it must stay ahead of the
    // others.
    addEntry(archive, "mimetype", "application/epub+zip", true);
    addEntry(
        archive, "OEBPS/content.opf",
        "<?xml version=\"1.0\"?><package><metadata><dc:identifier>urn:uuid:0b7c3f6e-2d57-4c4f-9a8b-"
        "5e1d2c3b4a59</dc:identifier></metadata></package>",
        false);
    addEntry(
        archive, "OEBPS/toc.ncx",
        "<?xml version=\"1.0\"?><ncx><head><meta name=\"dtb:uid\" content=\"x\"/></head></ncx>",
        false);
    for (int i = 0; i < kPages; ++i) {
        std::string page = "<html><body>";
        for (int p = 0; p < 200; ++p)
            page += "<p>Paragraph " + std::to_string(p) + " of page " + std::to_string(i) + ".</p>";
        addEntry(archive, "OEBPS/Text/Part" + std::to_string(i) + ".xhtml", page + "</body></html>",
                 false);
    }
    for (int i = 0; i < kImages; ++i) {
        std::string image(kImageSize, '\0');
        for (auto& c : image) c = static_cast<char>(random());
        addEntry(archive, "OEBPS/Images/secimage" + std::to_string(i) + ".jpg", image, false);
    }
    // The archive is written here, not entry by entry, so a full disk shows up as a failure of
    // this call.
    if (zip_close(archive) != 0) throw std::runtime_error("cannot write " + path);
}

struct Books {
    // Must stay the first member: the paths below are built from it, and members are initialised
    // in declaration order.
    fs::path dir = fs::temp_directory_path() / fs::unique_path("tools-bench-%%%%-%%%%");
    std::string first = (dir / "first.epub").string();
    std::string second = (dir / "second.epub").string();
    std::string out = (dir / "out").string();
    std::string unzipOut = (dir / "unzip").string();
    std::size_t size = 0;

    Books() {
        // Also creates `dir`, the parent, which has to exist before writeBook can put a file
        // there.
        fs::create_directories(out);
        fs::create_directories(unzipOut);
        writeBook(first);
        fs::copy_file(first, second);
        size = static_cast<std::size_t>(fs::file_size(first));
    }
    ~Books() {
        // With an error code remove_all reports failure instead of throwing, which in a destructor
        // would end the program.
        boost::system::error_code ignored;
        fs::remove_all(dir, ignored);
    }
};

Books& books() {
    static Books instance;
    return instance;
}

struct Script {
    lua_State* L = luaL_newstate();
    Script() {
        luaL_openlibs(L);
        lua_register(L, "FromEPub", luaFromEPub);
        lua_register(L, "CompareEPubs", luaCompareEPubs);
        luaL_dostring(L, "function CallBack(text) lastResult = text end");
    }
    ~Script() { lua_close(L); }
    void call(const char* function, const std::string& a, const std::string& b) {
        // Drops the result of the call before, so the stack does not grow with the iterations.
        lua_settop(L, 0);
        lua_getglobal(L, function);
        lua_pushstring(L, a.c_str());
        lua_pushstring(L, b.c_str());
        // Lua adjusts the results to exactly one, nil if the function returns none, so index -1
        // can be read after every call.
        lua_call(L, 2, 1);
    }
};

void BM_CompareEPubs(benchmark::State& state) {
    Books& b = books();
    Script script;
    for (auto _ : state) {
        script.call("CompareEPubs", b.first, b.second);
        if (!lua_toboolean(script.L, -1)) state.SkipWithError("books compared unequal");
    }
    // Each iteration goes through two books; `size` is that of the packed file, not of its
    // unpacked entries.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 2 * b.size));
}

void BM_UnzipPipedToCmp(benchmark::State& state) {
    Books& b = books();
    // The <( ) form belongs to bash, while std::system runs the plain shell, hence the inner bash
    // -c.
    const std::string command =
        "bash -c \"cmp -s <(unzip -p '" + b.first + "') <(unzip -p '" + b.second + "')\"";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("unzip/cmp failed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 2 * b.size));
}

void BM_FromEPub(benchmark::State& state) {
    Books& b = books();
    Script script;
    for (auto _ : state) {
        script.call("FromEPub", b.first, b.out);
        if (!lua_istable(script.L, -1) || lua_objlen(script.L, -1) != kImages)
            state.SkipWithError("images not extracted");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kImages * kImageSize));
}

void BM_UnzipImages(benchmark::State& state) {
    Books& b = books();
    // Without -o, unzip would stop and ask before overwriting the files of the previous iteration;
    // -j drops the folder names.
    const std::string command =
        "unzip -o -q -j '" + b.first + "' 'OEBPS/Images/*' -d '" + b.unzipOut + "'";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("unzip failed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kImages * kImageSize));
}

// Wall-clock time is needed because unzip and cmp run in child processes, whose CPU time is not
// counted for this one; the Lua benchmarks use it too, so that the figures compare.
BENCHMARK(BM_CompareEPubs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UnzipPipedToCmp)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FromEPub)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UnzipImages)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
