#pragma once
// A small book built directly through the book model, and a reader for the archives it becomes.
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "book/epubBook.h"
#include "support/TestSupport.h"

namespace exporttest {

struct ArchiveEntry {
    std::string name;
    int method;  // ZIP_CM_STORE, ZIP_CM_DEFLATE, ...
    std::string data;
    std::time_t mtime;  // the stored wall-clock time read in the current time zone
};

// Every entry of the archive in index order; fails the test when it cannot be read.
std::vector<ArchiveEntry> readArchive(const std::string& path);

// Two pages, the first with two headings, the second showing one JPEG image; title "Test Book".
std::shared_ptr<epub::epubBook> makeSampleBook();

using testsupport::writeNoiseFile;

// True while the zip library writes an archive in `folder`: its file beside the final name.
bool libzipIsWriting(const std::string& folder);

// Adds an incompressible image of `bytes` bytes as a file of the book, so that packing it takes
// long enough for another process to act while the archive is written.
void addLargeImage(epub::epubBook& book, const std::string& scratchFolder, size_t bytes);

// The identifiers of the book's resources: their named locks live under these names.
std::vector<std::string> resourceIdentifiers(const epub::epubBook& book);

std::string fixture(const std::string& name);

struct CommandResult {
    int status;
    std::string output;  // standard output and standard error together
};

// Runs a shell command; status -1 when it could not be run or did not exit.
CommandResult runCommand(const std::string& command);
bool haveCommand(const std::string& check);

// Base for the export tests: nothing may be left in the temporary directory, and none of the
// given resources' locks in /dev/shm.
class ExportTest : public testsupport::PrivateTempTest {
protected:
    void expectNothingLeft(const std::vector<std::string>& identifiers) const;
};

}  // namespace exporttest
