// The cost of one HTML page from its file to its saved XHTML (import, heading scan, save), for
// pages of 1 KB to 10 MB made of flat paragraphs, of nested blockquotes, divs, spans, lists and
// tables, of pictures none of which can be brought in, and of what hostile pages are made of:
// bare paragraphs, entities of their own, many attributes on every element, one id repeated,
// and entities that expand past what a page may (whose import must fail). Time and peak memory
// per input byte must not grow with the page, whatever its shape, and no saved page may be more
// than a few times its input. Inputs that are refused or that are mostly holes (a file of NUL bytes named
// .html, a sparse picture) must cost what their first bytes cost, whatever their size.
// bench/page_cost.py runs each case in a process of its own and judges the figures.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <boost/filesystem.hpp>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <time.h>

#include "book/epubBook.h"
#include "core/epubExceptions.h"
#include "book/epubHtmlResource.h"
#include "import/epubResourceImportFactory.h"
#include "package/HtmlHeadings.h"
#include "platform/Strings.h"

namespace fs = boost::filesystem;

namespace {

// A private TMPDIR for the books, and the page files they import.
struct Scratch {
    Scratch() {
        root = fs::temp_directory_path() / fs::unique_path("epubpagebench-%%%%-%%%%");
        fs::create_directories(root / "tmp");
        fs::create_directories(root / "pages");
        setenv("TMPDIR", (root / "tmp").c_str(), 1);
    }
    ~Scratch() {
        boost::system::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path root;
};

Scratch& scratch() {
    static Scratch instance;
    return instance;
}

// How a page is built: what opens a level (or starts a paragraph) and what closes it.
struct Shape {
    const char* name;
    const char* open;   // repeated, each followed by a word of text; a '#' is the repetition's number
    const char* close;  // repeated as often at the end; empty for flat pages
    const char* around; // an element the whole body sits in, or ""
    const char* doctype = "<!DOCTYPE html>";
    bool xml = false;    // an XHTML file, which is read as XML
    bool fails = false;  // the page may not be read: the import fails
};

// `text` with its '#' replaced by `number`.
std::string numbered(const std::string& text, std::size_t number) {
    const std::size_t at = text.find('#');
    return at == std::string::npos ? text : text.substr(0, at) + std::to_string(number) + text.substr(at + 1);
}

const std::string kXhtml11 =
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" \"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\"";
const std::string kXhtml11Doctype = kXhtml11 + ">";
// An entity of 7 characters for a reference of 3 bytes and a space: text of twice the page's
// size, less than a page may expand to.
const std::string kEntities = kXhtml11 + " [<!ENTITY e \"harbour\">]>";
// An entity of 10 000 characters, each reference of 3 bytes 3 000 times as much text: more than
// a page may expand to at every size.
const std::string kEntityBomb = "<!DOCTYPE html [<!ENTITY e \"" + std::string(10000, 'x') + "\">]>";

// 150 distinct attributes on an element, more than one keeps, in less than 1 KB.
const std::string kManyAttributes = [] {
    std::string tag = "<p";
    for (int i = 0; i < 150; ++i) tag += " a" + std::to_string(i) + "=v";
    return tag + ">x</p>\n";
}();

const Shape shapes[] = {
    {"empty", "", "", ""},
    {"paragraphs", "<p>A paragraph of prose &mdash; the <em>harbour</em> wall &amp; its boats.</p>\n", "", ""},
    {"blockquotes", "<blockquote>q ", "</blockquote>", ""},
    {"divs", "<div>d ", "</div>", ""},
    {"spans", "<span>s ", "</span>", "p"},
    {"lists", "<ul><li>item ", "</li></ul>", ""},
    {"tables", "<table><tr><td>cell ", "</td></tr></table>", ""},
    {"pictures", "<p><img alt=\"gone\" src=\"missing#.jpg\"/></p>\n", "", ""},
    {"bare", "<p>x</p>", "", ""},
    {"entities", "&e; ", "", "p", kEntities.c_str(), true},
    {"attributes", kManyAttributes.c_str(), "", ""},
    {"ids", "<p id=\"same\">x</p>\n", "", ""},
    {"entitybomb", "&e;", "", "p", kEntityBomb.c_str(), true, true},
};

// What every page read as XML pays besides: the XML reading, with the XHTML entity set it declares.
const Shape emptyXhtml = {"emptyxhtml", "", "", "", kXhtml11Doctype.c_str(), true};

// A page of about `bytes` bytes of the shape: levels open until half the size for nested
// shapes (their end tags make the other half), paragraphs until the whole size for flat ones.
std::string pageMarkup(const Shape& shape, std::size_t bytes) {
    std::string body;
    const std::string open = shape.open;
    const std::string close = shape.close;
    const std::size_t level = open.size() + close.size();
    std::size_t levels = 0;
    if (!open.empty()) {
        const std::size_t target = close.empty() ? bytes : bytes / level * open.size();
        for (std::string next = numbered(open, 0); body.size() + next.size() <= target; next = numbered(open, levels)) {
            body += next;
            ++levels;
        }
    }
    for (std::size_t i = 0; i < levels && !close.empty(); ++i) body += close;
    const std::string around = shape.around;
    if (!around.empty()) body = "<" + around + ">" + body + "</" + around + ">";
    const std::string html = shape.xml ? "<html xmlns=\"http://www.w3.org/1999/xhtml\">" : "<html>";
    return std::string(shape.xml ? "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" : "") + shape.doctype + "\n" + html +
           "<head><title>" + shape.name + "</title></head><body>\n" + body + "\n</body></html>\n";
}

fs::path pageFile(const Shape& shape, std::size_t bytes) {
    const fs::path path = scratch().root / "pages" / (std::string(shape.name) + std::to_string(bytes) + (shape.xml ? ".xhtml" : ".html"));
    if (!fs::exists(path)) std::ofstream(path.string(), std::ios::binary) << pageMarkup(shape, bytes);
    return path;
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

double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Memory is measured from a heap handed back to the system, with the peak mark reset.
double settledBaseline() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    return statusBytes("VmRSS");
}

struct Measured {
    double seconds = 0, cpuSeconds = 0;
};

// What taking a file into a fresh book cost, and what came of it.
struct Life {
    Measured cost;
    bool refused = false;  // the import raised
    std::size_t pages = 0;  // the book's, after the import
    std::optional<std::string> saved;
    std::string saveError;
};

// Imports the file into a fresh book; with `save`, a page read in then has its headings scanned
// and is saved, as the export does. The book's making and dropping is not counted.
Life pageLife(const fs::path& path, bool save) {
    auto book = std::make_shared<epub::epubBook>();
    Life life;
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = processCpuSeconds();
    try {
        epubImport::epubResourceImportFactory factory;
        factory.createImporter(platform::fromUtf8(path.string()))->importInto(book, u"Page");
    } catch (const std::exception&) {
        // Refused: what it cost is what is measured.
        life.refused = true;
    }
    const auto pages = book->folder().pages(true);
    life.pages = pages->size();
    if (save && !life.refused && !pages->empty()) {
        benchmark::DoNotOptimize(epub::HtmlHeadings::scanHeadings(pages));
        try {
            life.saved = pages->front()->savedBytes();
        } catch (const epub::epubCantWriteFile& e) {
            life.saveError = e.what();
        }
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    life.cost = {took.count(), processCpuSeconds() - cpuStart};
    return life;
}

// The size of the page saved; a page whose import did not go as its shape says (`fails`), or
// that could not be saved, skips the case.
double savedSize(const Life& life, bool fails, benchmark::State& state) {
    if (life.refused != fails || (life.refused && life.pages != 0)) {
        state.SkipWithError(fails ? "the page was read" : "the page was not read");
    } else if (!life.saveError.empty()) {
        state.SkipWithError(life.saveError.c_str());
    } else if (life.saved) {
        return static_cast<double>(life.saved->size());
    }
    return 0;
}

// The figures of a case and of its floor, summed over the iterations; the peaks are those of the
// first iteration, each from a heap settled just before.
struct Figures {
    Measured taken, floor;
    double peak = 0, floorPeak = 0;
};

// Each iteration runs `life(true)`, the floor, just before `life(false)`, the case, so that both
// are measured under the same load of the machine.
Figures measureWithFloor(benchmark::State& state, const std::function<Measured(bool floor)>& life) {
    Figures figures;
    bool measured = false;
    for (auto _ : state) {
        state.PauseTiming();
        const double floorBaseline = measured ? 0 : settledBaseline();
        const Measured before = life(true);
        if (!measured) figures.floorPeak = statusBytes("VmHWM") - floorBaseline;
        figures.floor.seconds += before.seconds;
        figures.floor.cpuSeconds += before.cpuSeconds;
        const double baseline = measured ? 0 : settledBaseline();
        state.ResumeTiming();
        const Measured took = life(false);
        state.PauseTiming();
        figures.taken.seconds += took.seconds;
        figures.taken.cpuSeconds += took.cpuSeconds;
        if (!measured) {
            figures.peak = statusBytes("VmHWM") - baseline;
            measured = true;
        }
        state.ResumeTiming();
    }
    return figures;
}

// range(0): the shape, range(1): the page's size in bytes. The floor is an empty page (an empty
// XHTML one for the shapes read as XML) taken through the same steps: what every page pays
// whatever its size (the parsers' set-up, the book's files) is taken off in the net figures.
void BM_PageLife(benchmark::State& state) {
    const Shape& shape = shapes[state.range(0)];
    const fs::path path = pageFile(shape, static_cast<std::size_t>(state.range(1)));
    const fs::path empty = pageFile(shape.xml ? emptyXhtml : shapes[0], 0);
    const double inputBytes = static_cast<double>(fs::file_size(path));
    double saved = 0;
    const Figures figures = measureWithFloor(state, [&](bool floor) {
        const Life life = pageLife(floor ? empty : path, true);
        const double size = savedSize(life, !floor && shape.fails, state);
        if (!floor) saved = size;
        return life.cost;
    });
    const double perByte = 1e9 / static_cast<double>(state.iterations()) / inputBytes;
    state.counters["input_bytes"] = inputBytes;
    state.counters["ns_per_byte"] = figures.taken.seconds * perByte;
    state.counters["cpu_ns_per_byte"] = figures.taken.cpuSeconds * perByte;
    state.counters["net_cpu_ns_per_byte"] = std::max(figures.taken.cpuSeconds - figures.floor.cpuSeconds, 0.0) * perByte;
    state.counters["floor_cpu_ms"] = figures.floor.cpuSeconds * 1e3 / static_cast<double>(state.iterations());
    state.counters["peak_bytes"] = figures.peak;
    state.counters["net_peak_bytes_per_byte"] = std::max(figures.peak - figures.floorPeak, 0.0) / inputBytes;
    state.counters["saved_bytes"] = saved;
}

// Inputs that are refused, or copied as the little they hold, whatever their size: the files
// are sparse, so a case of 2 GB costs no disk.
struct Refused {
    const char* name;
    const char* extension;
    const char* start;  // the bytes before the hole
    std::size_t startBytes;
};

const Refused refusedShapes[] = {
    {"nul page", "html", "", 0},                       // refused as no text from its first bytes
    {"sparse picture", "jpg", "\xFF\xD8\xFF\xE0", 4},  // copied with its holes; above 1 GB refused
};

fs::path sparseFile(const Refused& shape, std::size_t bytes) {
    const fs::path path = scratch().root / "pages" / (std::string(shape.name) + std::to_string(bytes) + "." + shape.extension);
    if (!fs::exists(path)) {
        std::ofstream(path.string(), std::ios::binary).write(shape.start, static_cast<std::streamsize>(shape.startBytes));
        fs::resize_file(path, bytes);
    }
    return path;
}

// range(0): the kind, range(1): the file's size. The floor is the same kind at its smallest; the
// import alone is measured, refused or not.
void BM_Refused(benchmark::State& state) {
    const Refused& shape = refusedShapes[state.range(0)];
    const fs::path path = sparseFile(shape, static_cast<std::size_t>(state.range(1)));
    const fs::path smallest = sparseFile(shape, 1024);
    const Figures figures =
        measureWithFloor(state, [&](bool floor) { return pageLife(floor ? smallest : path, false).cost; });
    const double inputBytes = static_cast<double>(state.range(1));
    const double iterations = static_cast<double>(state.iterations());
    state.counters["input_bytes"] = inputBytes;
    state.counters["cpu_ms"] = figures.taken.cpuSeconds * 1e3 / iterations;
    state.counters["net_cpu_ms"] = std::max(figures.taken.cpuSeconds - figures.floor.cpuSeconds, 0.0) * 1e3 / iterations;
    state.counters["cpu_ns_per_byte"] = figures.taken.cpuSeconds * 1e9 / iterations / inputBytes;
    state.counters["peak_bytes"] = figures.peak;
    state.counters["net_peak_bytes"] = std::max(figures.peak - figures.floorPeak, 0.0);
    state.counters["peak_bytes_per_byte"] = figures.peak / inputBytes;
}

void refusedCases(benchmark::internal::Benchmark* bench) {
    for (long shape = 0; shape < static_cast<long>(sizeof refusedShapes / sizeof refusedShapes[0]); ++shape) {
        for (long bytes = 1024; bytes <= 1024l * 1024 * 1024; bytes *= 32) bench->Args({shape, bytes});
        bench->Args({shape, 2l << 30});
    }
    bench->ArgNames({"shape", "bytes"});
}

void pageCases(benchmark::internal::Benchmark* bench) {
    for (long shape = 1; shape < static_cast<long>(sizeof shapes / sizeof shapes[0]); ++shape)
        for (long bytes = 1024; bytes <= 10 * 1024 * 1024; bytes *= 10) bench->Args({shape, bytes});
    bench->ArgNames({"shape", "bytes"});
}

}  // namespace

BENCHMARK(BM_PageLife)->Apply(pageCases)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);
BENCHMARK(BM_Refused)->Apply(refusedCases)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.2);

BENCHMARK_MAIN();
