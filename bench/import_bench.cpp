// Import of HTML pages and JPEG image pages through the import factory: pages per second for
// books of different sizes (the rate must not fall as the book grows), and the memory a book
// holds per imported page. Also the heading scan of one long page: its bytes per second must not
// fall as the page grows.
#include <benchmark/benchmark.h>

#include <boost/filesystem.hpp>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <sstream>
#include <string>

#include "book/epubBook.h"
#include "package/HtmlHeadings.h"
#include "import/epubResourceImportFactory.h"
#include "platform/Strings.h"

namespace fs = boost::filesystem;

namespace {

// A private TMPDIR for the books, and the source files they import.
struct Scratch {
    Scratch() {
        root = fs::temp_directory_path() / fs::unique_path("epubbench-%%%%-%%%%");
        fs::create_directories(root / "tmp");
        fs::create_directories(root / "pages" / "pics");
        setenv("TMPDIR", (root / "tmp").c_str(), 1);
        const std::string fixtures = std::string(EPUB_SOURCE_DIR) + "/tests/fixtures/";
        copy(fixtures + "small.png", root / "pages" / "pics" / "a map.png");
        copy(fixtures + "small.jpg", root / "photo.jpg");
    }
    ~Scratch() {
        boost::system::error_code ec;
        fs::remove_all(root, ec);
    }
    static void copy(const std::string& from, const fs::path& to) {
        std::ifstream in(from, std::ios::binary);
        std::ofstream(to.string(), std::ios::binary) << in.rdbuf();
    }
    fs::path root;
};

Scratch& scratch() {
    static Scratch instance;
    return instance;
}

// A chapter of about `bytes` bytes: headings, prose with entities, and one image referenced
// with an escaped space, as a real page would have them.
std::string chapterMarkup(size_t bytes) {
    std::string body = "<h1>Chapter</h1><p><img src=\"pics/a%20map.png\" alt=\"Map\"></p>";
    for (int p = 0; body.size() < bytes; ++p) {
        if (p % 8 == 7) body += "<h2>Section " + std::to_string(p / 8) + "</h2>";
        body += "<p>Paragraph " + std::to_string(p) +
                " of a page that reads like prose &mdash; the caf&eacute; on the quay, the "
                "<em>harbour</em> wall and the boats &amp; their nets &copy; the author.</p>\n";
    }
    return "<!DOCTYPE html>\n<html><head><title>Chapter</title></head><body>\n" + body +
           "</body></html>\n";
}

std::u16string chapterFile(size_t bytes) {
    const fs::path path = scratch().root / "pages" / ("chapter" + std::to_string(bytes) + ".html");
    if (!fs::exists(path)) std::ofstream(path.string(), std::ios::binary) << chapterMarkup(bytes);
    return platform::fromUtf8(path.string());
}

void importFile(const std::shared_ptr<epub::epubBook>& book, const std::u16string& path) {
    epubImport::epubResourceImportFactory factory;
    factory.createImporter(path)->importInto(book, u"Photo");
}

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM").
double statusBytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.compare(0, field.size() + 1, field + ":") == 0) {
            std::istringstream value(line.substr(field.size() + 1));
            double kilobytes = 0;
            value >> kilobytes;
            return kilobytes * 1024;
        }
    return 0;
}

// Memory is measured from a heap handed back to the system, with the peak mark reset.
double settledBaseline() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    return statusBytes("VmRSS");
}

// Imports `pages` copies of one file into a fresh book per iteration; reports pages per second,
// the memory the book holds and peaks at per page (first iteration) and the cost of dropping it.
void importPages(benchmark::State& state, const std::u16string& path, int64_t pages) {
    double heldPerPage = 0, peakPerPage = 0, dropSeconds = 0;
    bool measured = false;
    for (auto _ : state) {
        state.PauseTiming();
        const double baseline = measured ? 0 : settledBaseline();
        auto book = std::make_shared<epub::epubBook>();
        state.ResumeTiming();
        for (int64_t i = 0; i < pages; ++i) importFile(book, path);
        state.PauseTiming();
        if (!measured) {
            heldPerPage = (statusBytes("VmRSS") - baseline) / static_cast<double>(pages);
            peakPerPage = (statusBytes("VmHWM") - baseline) / static_cast<double>(pages);
            measured = true;
        }
        if (book->folder().pageCount() != static_cast<size_t>(pages))
            state.SkipWithError("pages missing from the book");
        // Dropping the book is not timed as import, but must not grow faster than the book.
        const auto dropStart = std::chrono::steady_clock::now();
        book.reset();
        const std::chrono::duration<double> dropped = std::chrono::steady_clock::now() - dropStart;
        dropSeconds += dropped.count();
        state.ResumeTiming();
    }
    state.counters["drop_us_per_page"] =
        dropSeconds * 1e6 / static_cast<double>(state.iterations() * pages);
    state.SetItemsProcessed(state.iterations() * pages);
    state.counters["held_bytes_per_page"] = heldPerPage;
    state.counters["peak_bytes_per_page"] = peakPerPage;
}

// range(0): page size in bytes, range(1): pages per book.
void BM_ImportHtmlPages(benchmark::State& state) {
    importPages(state, chapterFile(static_cast<size_t>(state.range(0))), state.range(1));
    state.counters["page_bytes"] = static_cast<double>(
        fs::file_size(platform::toUtf8(chapterFile(static_cast<size_t>(state.range(0))))));
}

// range(0): pages per book.
void BM_ImportImagePages(benchmark::State& state) {
    importPages(state, platform::fromUtf8((scratch().root / "photo.jpg").string()), state.range(0));
}

// range(0): page size in bytes; one page, scanned once per iteration.
void BM_ScanHeadingsOfALongPage(benchmark::State& state) {
    const std::u16string path = chapterFile(static_cast<size_t>(state.range(0)));
    auto book = std::make_shared<epub::epubBook>();
    importFile(book, path);
    const auto pages = book->folder().pages(true);
    size_t records = 0;
    for (auto _ : state) records = epub::HtmlHeadings::scanHeadings(pages)->size();
    state.counters["headings"] = static_cast<double>(records);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(platform::toUtf8(path))));
}

}  // namespace

// The same per-page rate for 50 and 500 pages shows no cost that grows with the book.
BENCHMARK(BM_ImportHtmlPages)
    ->Args({5 * 1024, 50})
    ->Args({5 * 1024, 500})
    ->Args({50 * 1024, 50})
    ->Args({50 * 1024, 500})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);
BENCHMARK(BM_ImportImagePages)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

// The same bytes per second for both sizes shows a scan linear in the page.
BENCHMARK(BM_ScanHeadingsOfALongPage)
    ->Arg(100 * 1024)
    ->Arg(1000 * 1024)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
