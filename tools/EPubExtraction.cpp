// Extraction of a book's images, as a whole or not at all.
#include "tools/EPubExtraction.h"

#include <algorithm>
#include <cstdint>

#include "core/SizeLimits.h"
#include "platform/Decimal.h"
#include "platform/Interruption.h"
#include "platform/Strings.h"
#include "tools/CEPubExtractException.h"
#include "tools/CZipException.h"
#include "tools/CZipReader.h"
#include "tools/ImageOutput.h"
#include "tools/PackageImages.h"

namespace epub {

namespace {

std::string where(const CZipReader& reader, int index) {
    return reader.EntryName(index) + " in " + platform::toUtf8(reader.SourcePath());
}

// The image entries, empty ones included. Their declared sizes are checked against the limits before
// anything is written: the data that arrives is held to them (CZipEntryStream), so a book that
// would fill the disk is refused at once, not when the disk is full.
std::vector<int> admittedImages(const CZipReader& reader) {
    const std::uint64_t budget = std::max(kCopiedFileLimit, kExtractionRatio * reader.ArchiveBytes());
    std::uint64_t total = 0;
    std::vector<int> admitted;
    for (const int index : ImageEntries(reader)) {
        // An image of no bytes is admitted too, and written as an empty file; folder entries
        // are never image entries.
        std::uint64_t size = 0;
        reader.EntrySize(index, size);
        if (size > kCopiedFileLimit)
            throw CEPubExtractException(where(reader, index) + ": the image is larger than " +
                                        platform::decimal(megabytes(kCopiedFileLimit)) + " MB");
        total += size;
        if (total > budget)
            throw CEPubExtractException(where(reader, index) + ": the images come to more than " +
                                        platform::decimal(megabytes(budget)) + " MB, the most taken from a book of " +
                                        platform::decimal(reader.ArchiveBytes()) + " bytes");
        admitted.push_back(index);
    }
    return admitted;
}

}  // namespace

std::vector<std::string> ExtractImages(const std::string& outdir, const CZipReader& reader) {
    ImageOutput output(outdir);
    for (const int index : admittedImages(reader)) {
        if (platform::interrupted()) throw CEPubExtractException("interrupted");
        output.Add(reader, index);
    }
    return output.Commit();
}

ExtractionResult ExtractEPubImages(const std::string& epub, const std::string& outdir) {
    ExtractionResult result;
    try {
        CZipReader reader(platform::fromUtf8(epub));
        result.paths = ExtractImages(outdir, reader);
        reader.CloseArchive();
        result.outcome = ExtractionOutcome::Extracted;
    } catch (const CEPubExtractException& e) {
        result.message = e.what();
    } catch (const CZipException& e) {
        result.message = e.what();
    }
    return result;
}

}  // namespace epub
