// The in-process floor of an export, for the benchmark runner: the work a book cannot do without.
//   bench_export_floor [--tidy-runs R] [--workers W] [--image-pages N] [--pages PAGE...] [--files FILE...]
// For each page, R libtidy runs (default 2) with the options the plug-in cleans with, each on the
// output of the one before; for each of N image pages, one run on the page a picture gets; for
// each file, raw deflate at level 9 (as the archive stores it) and its CRC-32. Everything is read
// from disk and written nowhere. Decoding, the XML reading, the nesting limit, the XML parser, the
// validity pass and the archive's own bookkeeping are not counted: they are what the export
// spends above this floor. An argument @LIST stands for the paths of the file LIST, one a line.
// With W workers the work is shared among W processes (this libtidy cannot run on several
// threads of one process), each taking every W-th page, picture page and file: the parallel
// floor. It prints the seconds spent in Tidy and in deflate (summed over the workers).
#include <tidy/tidy.h>
#include <tidy/tidybuffio.h>
#include <zlib.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "markup/html/MarkupCleaning.h"

namespace {

// The level and window the archive writes its entries with: raw deflate, no zlib header.
constexpr int kDeflateLevel = 9;
constexpr int kRawWindowBits = -15;
constexpr int kMemLevel = 8;
constexpr std::size_t kChunk = 256 * 1024;

// What an image page holds when it is saved (its title and its picture).
const char imagePage[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" \"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">\n"
    "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><meta http-equiv=\"Content-Type\" "
    "content=\"text/html; charset=utf-8\" /><title>Photo 1</title></head>"
    "<body><p><img src=\"../Images/img00001.jpg\" alt=\"\" /></p></body></html>";

std::string readFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::cerr << "cannot read " << path << "\n";
        std::exit(2);
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string tidyOnce(const std::string& text) {
    TidyDoc doc = tidyCreate();
    epub::setTidyOptions(doc);
    TidyBuffer errors, output;
    tidyBufInit(&errors);
    tidyBufInit(&output);
    tidySetErrorBuffer(doc, &errors);
    tidyParseString(doc, text.c_str());
    tidyCleanAndRepair(doc);
    tidyRunDiagnostics(doc);
    tidySaveBuffer(doc, &output);
    std::string cleaned;
    if (output.bp) cleaned.assign(reinterpret_cast<const char*>(output.bp), output.size);
    tidyBufFree(&output);
    tidyBufFree(&errors);
    tidyRelease(doc);
    return cleaned;
}

std::size_t deflated(const std::string& data, unsigned long& crc) {
    crc = crc32(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
    z_stream stream{};
    if (deflateInit2(&stream, kDeflateLevel, Z_DEFLATED, kRawWindowBits, kMemLevel, Z_DEFAULT_STRATEGY) != Z_OK)
        std::exit(3);
    std::vector<unsigned char> out(kChunk);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    std::size_t total = 0;
    int status;
    do {
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(out.size());
        status = deflate(&stream, Z_FINISH);
        total += out.size() - stream.avail_out;
    } while (status == Z_OK);
    deflateEnd(&stream);
    return total;
}


// The paths an argument names: itself, or the lines of the file an @ argument names.
void addPaths(const char* argument, std::vector<std::string>& into) {
    if (argument[0] != '@') {
        into.emplace_back(argument);
        return;
    }
    std::ifstream list(argument + 1);
    if (!list) {
        std::cerr << "cannot read " << argument + 1 << "\n";
        std::exit(2);
    }
    for (std::string line; std::getline(list, line);)
        if (!line.empty()) into.push_back(line);
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    // Tidy sets the process locale in its first tidyCreate unless a language is chosen.
    tidySetLanguage(tidyGetLanguage());
    enum class List { None, Pages, Files } list = List::None;
    long imagePages = 0, tidyRuns = 2, workers = 1;
    std::vector<std::string> pages, files;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--pages")) {
            list = List::Pages;
        } else if (!std::strcmp(argv[i], "--files")) {
            list = List::Files;
        } else if (!std::strcmp(argv[i], "--image-pages") && i + 1 < argc) {
            imagePages = std::strtol(argv[++i], nullptr, 10);
        } else if (!std::strcmp(argv[i], "--tidy-runs") && i + 1 < argc) {
            tidyRuns = std::strtol(argv[++i], nullptr, 10);
        } else if (!std::strcmp(argv[i], "--workers") && i + 1 < argc) {
            workers = std::max(1L, std::strtol(argv[++i], nullptr, 10));
        } else if (list == List::Pages) {
            addPaths(argv[i], pages);
        } else if (list == List::Files) {
            addPaths(argv[i], files);
        } else {
            std::cerr << "usage: bench_export_floor [--tidy-runs R] [--workers W] [--image-pages N] "
                         "[--pages PAGE...] [--files FILE...]\n";
            return 2;
        }
    }
    // Each worker reports its times through a pipe, as two doubles.
    int report[2];
    if (::pipe(report) != 0) return 3;
    for (long worker = 0; worker < workers; ++worker) {
        const pid_t child = workers > 1 ? ::fork() : 0;
        if (child < 0) return 3;
        if (child > 0) continue;
        std::size_t cleanedBytes = 0, packedBytes = 0;
        unsigned long crcs = 0;
        const auto mine = [&](std::size_t index) { return static_cast<long>(index % workers) == worker; };
        auto start = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < pages.size(); ++i) {
            if (!mine(i)) continue;
            std::string text = readFile(pages[i].c_str());
            for (long run = 0; run < tidyRuns; ++run) text = tidyOnce(text);
            cleanedBytes += text.size();
        }
        for (long n = 0; n < imagePages; ++n)
            if (mine(static_cast<std::size_t>(n))) cleanedBytes += tidyOnce(imagePage).size();
        double times[2] = {secondsSince(start), 0};
        start = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (!mine(i)) continue;
            unsigned long crc = 0;
            packedBytes += deflated(readFile(files[i].c_str()), crc);
            crcs ^= crc;
        }
        times[1] = secondsSince(start);
        if (::write(report[1], times, sizeof times) != static_cast<ssize_t>(sizeof times)) return 3;
        if (workers > 1) {
            std::fflush(nullptr);
            ::_exit(0);
        }
        std::printf("cleaned %zu bytes, packed %zu bytes, crc %08lx\n", cleanedBytes, packedBytes, crcs);
        break;
    }
    ::close(report[1]);
    double tidy = 0, deflate = 0, times[2];
    for (long worker = 0; worker < workers; ++worker) {
        if (::read(report[0], times, sizeof times) != static_cast<ssize_t>(sizeof times)) return 3;
        tidy += times[0];
        deflate += times[1];
    }
    int status = 0;
    while (::wait(&status) > 0)
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 3;
    std::printf("tidy %.3f s, deflate %.3f s\n", tidy, deflate);
    return 0;
}
