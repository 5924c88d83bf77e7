// The zip reader as the image extraction and the book comparison use it, on arbitrary archives.
// An input with the separator is two archives compared with each other (both ways: the answer
// must not depend on the order); any other input is extracted and compared with a copy of
// itself, which may fail to be read but never differ.
#include <boost/filesystem.hpp>

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "platform/Strings.h"
#include "tools/CEPubCompareException.h"
#include "tools/CEPubExtractException.h"
#include "tools/CZipReader.h"
#include "tools/EPubComparison.h"
#include "tools/EPubExtraction.h"

namespace fs = boost::filesystem;

namespace {

enum class Outcome { Equal, Different, Unreadable };

struct Comparison {
    Outcome outcome;
    std::string message;
};

Comparison compare(const std::string& file1, const std::string& file2) {
    try {
        const epub::CComparatorSet comparators;
        epub::CompareEPubFiles(file1, file2, comparators);
        return {Outcome::Equal, {}};
    } catch (const epub::CEPubCompareException& e) {
        return {Outcome::Different, e.what()};
    } catch (const std::exception& e) {
        // As the script function: a zip or file-system error is a failure to compare.
        return {Outcome::Unreadable, e.what()};
    }
}

// A difference that an archive compared with its own copy may show: an entry that cannot be
// read, or a package document that is no XML.
bool isReadFailure(const std::string& message) {
    return message.find("Can't read entries from zip") != std::string::npos ||
           message.find("Can't parse XML in file") != std::string::npos;
}

void extract(const std::string& epubPath) {
    const std::string outdir = fuzzsupport::scratchFolder() + "/images";
    fs::create_directory(outdir);
    std::vector<std::string> paths;
    try {
        CZipReader reader(platform::fromUtf8(epubPath));
        epub::ExtractImages(outdir, paths, reader);
        reader.CloseArchive();
    } catch (const epub::CEPubExtractException&) {
        return;
    } catch (const std::exception&) {
        // As the script function: a zip or file-system error is a failure to extract.
        return;
    }
    for (const std::string& path : paths) {
        const fs::path written(path);
        if (written.parent_path() != fs::path(outdir) || !fs::is_regular_file(written))
            fuzzsupport::fail("extraction reported " + path + ", which is no file directly in " + outdir);
    }
    boost::system::error_code error;
    for (fs::directory_iterator it(outdir, error), end; !error && it != end; it.increment(error))
        if (!fs::is_regular_file(it->path()))
            fuzzsupport::fail("extraction made " + it->path().string() + ", which is no file");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzzsupport::Split input = fuzzsupport::splitInput(data, size);
    const std::string first = fuzzsupport::scratchFolder() + "/first.epub";
    fuzzsupport::writeBytes(first, input.first);
    extract(first);
    if (input.split) {
        const std::string second = fuzzsupport::scratchFolder() + "/second.epub";
        fuzzsupport::writeBytes(second, input.second);
        const Comparison forth = compare(first, second);
        const Comparison back = compare(second, first);
        if ((forth.outcome == Outcome::Equal) != (back.outcome == Outcome::Equal))
            fuzzsupport::fail("comparison depends on the order: \"" + forth.message + "\" against \"" +
                              back.message + "\"");
    } else {
        const Comparison self = compare(first, first);
        if (self.outcome == Outcome::Different && !isReadFailure(self.message))
            fuzzsupport::fail("an archive differs from itself: " + self.message);
    }
    fuzzsupport::requireNothingLeftInTemp("the zip reader");
    fuzzsupport::emptyScratchFolder();
    return 0;
}
