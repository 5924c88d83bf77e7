#pragma once
// Extraction of the images of an EPUB into a folder.
#include <string>
#include <vector>

class CZipReader;

namespace epub {

enum class ExtractionOutcome { Extracted, Failed };

struct ExtractionResult {
    ExtractionOutcome outcome = ExtractionOutcome::Failed;
    std::string message;             // why it failed
    std::vector<std::string> paths;  // the files written, in order, each once
};

// Writes the book's images (PackageImages) into `outdir`, each under its file name made unique
// within the call. Raises CEPubExtractException; the folder is then as it was found.
std::vector<std::string> ExtractImages(const std::string& outdir, const CZipReader& reader);

// Extracts the images of the book at the UTF-8 path `epub`; every failure is in the result, and
// its message names the book as the caller gave it.
ExtractionResult ExtractEPubImages(const std::string& epub, const std::string& outdir);

}  // namespace epub
