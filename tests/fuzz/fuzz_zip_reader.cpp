// The zip reader as the image extraction and the book comparison use it, on arbitrary archives.
// An input with the separator is two archives compared with each other (both ways: the answer
// must not depend on the order); any other input is extracted and compared with a copy of
// itself, which may fail to be read but never differ.
#include <boost/filesystem.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "tools/EPubComparison.h"
#include "tools/EPubExtraction.h"

namespace fs = boost::filesystem;

namespace {

using epub::ComparisonOutcome;

// A difference that an archive compared with its own copy may show: an entry that cannot be read.
bool isReadFailure(const std::string& message) {
    return message.find("Can't read entries from zip") != std::string::npos;
}

void extract(const std::string& epubPath) {
    const std::string outdir = fuzzsupport::scratchFolder() + "/images";
    fs::create_directory(outdir);
    const epub::ExtractionResult result = epub::ExtractEPubImages(epubPath, outdir);
    if (result.outcome == epub::ExtractionOutcome::Failed) {
        // A failed extraction leaves the folder as it found it.
        if (!fs::is_empty(outdir)) fuzzsupport::fail("a failed extraction left files in " + outdir);
        return;
    }
    std::vector<std::string> seen;
    for (const std::string& path : result.paths) {
        const fs::path written(path);
        if (written.parent_path() != fs::path(outdir) || !fs::is_regular_file(written))
            fuzzsupport::fail("extraction reported " + path + ", which is no file directly in " + outdir);
        for (const std::string& earlier : seen)
            if (earlier == path) fuzzsupport::fail("extraction reported " + path + " twice");
        seen.push_back(path);
    }
    std::size_t files = 0;
    boost::system::error_code error;
    for (fs::directory_iterator it(outdir, error), end; !error && it != end; it.increment(error)) {
        ++files;
        if (!fs::is_regular_file(it->path()))
            fuzzsupport::fail("extraction made " + it->path().string() + ", which is no file");
    }
    if (files != result.paths.size()) fuzzsupport::fail("extraction left files it did not report");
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
        const epub::ComparisonResult forth = epub::CompareEPubBooks(first, second);
        const epub::ComparisonResult back = epub::CompareEPubBooks(second, first);
        if ((forth.outcome == ComparisonOutcome::Equal) != (back.outcome == ComparisonOutcome::Equal))
            fuzzsupport::fail("comparison depends on the order: \"" + forth.message + "\" against \"" +
                              back.message + "\"");
    } else {
        const epub::ComparisonResult self = epub::CompareEPubBooks(first, first);
        if (self.outcome == ComparisonOutcome::Different && !isReadFailure(self.message))
            fuzzsupport::fail("an archive differs from itself: " + self.message);
    }
    fuzzsupport::requireNothingLeftInTemp("the zip reader");
    fuzzsupport::emptyScratchFolder();
    return 0;
}
