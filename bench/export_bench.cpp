// Export of a large book against `zip -9 -r` of the same working folder: the packing step
// should cost about what the zip program needs for the same files.
#include <benchmark/benchmark.h>

#include <boost/filesystem.hpp>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "book/epubBook.h"
#include "book/epubHtmlResource.h"
#include "book/epubResourcesFolder.h"
#include "core/TextFileWriter.h"
#include "export/epubExporter.h"
#include "markup/xhtml/XhtmlParsing.h"
#include "package/epubNCXmaker.h"
#include "package/epubOPFmaker.h"
#include "platform/Strings.h"

namespace fs = boost::filesystem;

namespace {

// Must stay at or above imageCount: pageMarkup puts a picture only on pages numbered below that,
// so here pages 0 to 39 carry one and the other 160 hold text alone.
constexpr int pageCount = 200;
constexpr int imageCount = 40;
constexpr size_t imageBytes = 240 * 1024;  // 40 images: about 9.4 MB

// A private TMPDIR for the benchmark, with the image sources the books copy in.
struct Scratch {
    // The root is worked out before TMPDIR is changed, because temp_directory_path reads that
    // variable itself; the new value then points inside the root.
    Scratch() {
        root = fs::temp_directory_path() / fs::unique_path("epubbench-%%%%-%%%%");
        fs::create_directories(root / "tmp");
        fs::create_directories(root / "images");
        setenv("TMPDIR", (root / "tmp").c_str(), 1);
        // The fixed seed gives the same picture bytes on every run, so times and archive sizes can
        // be compared between runs.
        std::mt19937_64 generator(7);
        for (int i = 0; i < imageCount; ++i) {
            // Entropy-coded JPEG data hardly compresses; noise behaves alike.
            std::string data(imageBytes, '\0');
            // Fills eight bytes per draw: 245760 bytes take 30720 draws with nothing left over. A
            // size that is no multiple of 8 would keep up to seven zero bytes at its end.
            for (size_t k = 0; k + 8 <= data.size(); k += 8) {
                const std::uint64_t value = generator();
                std::memcpy(&data[k], &value, 8);
            }
            // A JPEG's first bytes, which a picture must begin with to go into a book.
            data[0] = '\xFF';
            data[1] = '\xD8';
            data[2] = '\xFF';
            std::ofstream((root / "images" / ("photo" + std::to_string(i) + ".jpg")).string(),
                          std::ios::binary)
                << data;
        }
    }
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    ~Scratch() {
        boost::system::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path root;
};

// Built on the first call and destroyed at normal program exit, so all benchmarks share one folder
// and one set of pictures.
Scratch& scratch() {
    static Scratch instance;
    return instance;
}

std::string pageMarkup(int number) {
    std::string body = "<h1>Chapter " + std::to_string(number) + "</h1>";
    for (int p = 0; p < 12; ++p)
        body += "<p>Paragraph " + std::to_string(p) +
                " of a page that reads like prose, with enough words in it to be a fair sample "
                "of the text a real book carries on each of its pages, more or less.</p>";
    // Page 0 names secimage.jpg; later pages add a five-digit number one above their own. Adding
    // 100000 and cutting the leading 1 pads it: page 1 gives 100002, so secimage00002.jpg, and
    // page 39 gives secimage00040.jpg.
    if (number < imageCount)
        body += "<p><img src=\"../Images/secimage" +
                (number == 0 ? std::string() : std::to_string(100000 + number + 1).substr(1)) +
                ".jpg\" alt=\"\"/></p>";
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>Page</title></head><body>" +
           body + "</body></html>";
}

std::shared_ptr<epub::epubBook> makeBook() {
    auto book = std::make_shared<epub::epubBook>();
    book->addMetadata(u"title", u"Benchmark Book");
    for (int i = 0; i < pageCount; ++i) book->addPage()->setDocument(epub::parseXhtml(pageMarkup(i)));
    for (int i = 0; i < imageCount; ++i)
        book->folder().addResource(platform::fromUtf8(
            (scratch().root / "images" / ("photo" + std::to_string(i) + ".jpg")).string()));
    return book;
}

// The working folder as it is when packing starts: documents written, and the pages saved into
// their own files, so that the zip program finds every file of the book there.
std::shared_ptr<epub::epubBook> makeStagedBook() {
    auto book = makeBook();
    const std::u16string root = book->workingFolderPath();
    std::ofstream(platform::toUtf8(root + u"/META-INF/container.xml")) << "<container/>\n";
    epub::epubNCXmaker(book, root + u"/OEBPS/toc.ncx").make();
    epub::epubOPFmaker(book, root + u"/OEBPS/content.opf").make();
    book->readyPagesForSaving();
    const auto pages = book->folder().pages(false);
    for (const auto& page : *pages) epub::writeFileBytes(page->fullPath(), *page->savedBytes());
    return book;
}

// Shared by BM_ExportBook and BM_PackFolder, so each reads the file's size straight after its own
// loop, before the other writes there.
std::string targetPath() { return (scratch().root / "book.epub").string(); }

// Each iteration exports a newly made book. Making it and dropping it both happen with the clock
// paused; without the explicit reset, the drop would fall at the end of the loop body, inside the
// timing.
void BM_ExportBook(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto book = makeBook();
        state.ResumeTiming();
        epub::epubExporter(platform::fromUtf8(targetPath()), book).exportBook();
        state.PauseTiming();
        book.reset();
        state.ResumeTiming();
    }
    state.counters["bytes"] = static_cast<double>(fs::file_size(targetPath()));
}

// Staging happens once, before the loop, so only packing is timed, over the same folder each time.
// The book is held until the function ends although packFolder gets only the path.
void BM_PackFolder(benchmark::State& state) {
    auto book = makeStagedBook();
    const std::u16string root = book->workingFolderPath();
    for (auto _ : state) epub::packFolder(root, platform::fromUtf8(targetPath()));
    state.counters["bytes"] = static_cast<double>(fs::file_size(targetPath()));
}

void BM_ZipProgram(benchmark::State& state) {
    auto book = makeStagedBook();
    const std::string root = platform::toUtf8(book->workingFolderPath());
    // makeStagedBook writes no such file, so it is added here for zip to pack with the rest.
    std::ofstream(root + "/mimetype", std::ios::binary) << "application/epub+zip";
    const std::string zipPath = (scratch().root / "book.zip").string();
    // Changing into the folder first makes the entry names relative to it, and -q stops zip from
    // printing a line per file.
    const std::string command = "cd '" + root + "' && zip -9 -r -q '" + zipPath + "' .";
    for (auto _ : state) {
        state.PauseTiming();
        // Given an existing archive, zip updates it instead of starting afresh, so the previous
        // one is removed, off the clock, before each run.
        fs::remove(zipPath);
        state.ResumeTiming();
        if (std::system(command.c_str()) != 0) state.SkipWithError("zip failed");
    }
    state.counters["bytes"] = static_cast<double>(fs::file_size(zipPath));
}

}  // namespace

// Wall time is what makes the three comparable: zip runs in a child process, whose CPU time is not
// counted in this one's.
BENCHMARK(BM_ExportBook)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PackFolder)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ZipProgram)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

BENCHMARK_MAIN();
