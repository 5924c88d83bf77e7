// Extraction of a book's images, as a whole or not at all.
#include "tools/EPubExtraction.h"

#include "platform/Interruption.h"
#include "platform/Strings.h"
#include "tools/CEPubExtractException.h"
#include "tools/CZipException.h"
#include "tools/CZipReader.h"
#include "tools/ImageOutput.h"
#include "tools/PackageImages.h"

namespace epub {

std::vector<std::string> ExtractImages(const std::string& outdir, const CZipReader& reader) {
    ImageOutput output(outdir);
    for (const int index : ImageEntries(reader)) {
        if (platform::interrupted()) throw CEPubExtractException("interrupted");
        // An image of no bytes is written too, as an empty file; folder entries are never
        // image entries.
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
