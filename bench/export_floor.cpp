// The in-process floor of an export, for the benchmark runner: the work a book cannot do without.
//   bench_export_floor [--image-pages N] [--pages PAGE...] [--files FILE...]
// For each page, two libtidy runs with the options the plug-in cleans with, the second on the
// output of the first (the plug-in cleans a page once when it reads it in and once when it saves
// it); for each of N image pages, one run on the page a picture gets; for each file, raw deflate
// at level 9 (as the archive stores it) and its CRC-32. Everything is read from disk and written
// nowhere. Decoding, the XML reading, the nesting limit, the XML parser, the validity pass and the
// archive's own bookkeeping are not counted: they are what the export spends above this floor.
#include <tidy/tidy.h>
#include <tidy/tidybuffio.h>
#include <zlib.h>

#include <cstdio>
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

}  // namespace

int main(int argc, char** argv) {
    // Tidy sets the process locale in its first tidyCreate unless a language is chosen.
    tidySetLanguage(tidyGetLanguage());
    enum class List { None, Pages, Files } list = List::None;
    long imagePages = 0;
    std::size_t cleanedBytes = 0, packedBytes = 0;
    unsigned long crcs = 0;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--pages")) {
            list = List::Pages;
        } else if (!std::strcmp(argv[i], "--files")) {
            list = List::Files;
        } else if (!std::strcmp(argv[i], "--image-pages") && i + 1 < argc) {
            imagePages = std::strtol(argv[++i], nullptr, 10);
        } else if (list == List::Pages) {
            std::string text = readFile(argv[i]);
            for (int run = 0; run < 2; ++run) text = tidyOnce(text);
            cleanedBytes += text.size();
        } else if (list == List::Files) {
            unsigned long crc = 0;
            packedBytes += deflated(readFile(argv[i]), crc);
            crcs ^= crc;
        } else {
            std::cerr << "usage: bench_export_floor [--image-pages N] [--pages PAGE...] [--files FILE...]\n";
            return 2;
        }
    }
    for (long n = 0; n < imagePages; ++n) cleanedBytes += tidyOnce(imagePage).size();
    std::printf("cleaned %zu bytes, packed %zu bytes, crc %08lx\n", cleanedBytes, packedBytes, crcs);
    return 0;
}
