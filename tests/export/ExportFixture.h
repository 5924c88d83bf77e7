#pragma once
// A small book built directly through the book model, and the base of the export tests.
#include <memory>
#include <string>
#include <vector>

#include "book/epubBook.h"
#include "support/Commands.h"
#include "support/FixturePaths.h"
#include "support/TestSupport.h"
#include "support/ZipEntries.h"

namespace exporttest {

using testsupport::ArchiveEntry;
using testsupport::CommandResult;
using testsupport::fixture;
using testsupport::haveCommand;
using testsupport::readArchive;
using testsupport::runCommand;
using testsupport::writeNoiseFile;

// Two pages, the first with two headings, the second showing one JPEG image; title "Test Book".
std::shared_ptr<epub::epubBook> makeSampleBook(const std::u16string& version = u"2");

// True while the zip library writes an archive in a working folder in `folder`.
bool libzipIsWriting(const std::string& folder);

// Adds an incompressible image of `bytes` bytes as a file of the book, so that packing it takes
// long enough for another process to act while the archive is written.
void addLargeImage(epub::epubBook& book, const std::string& scratchFolder, size_t bytes);

// The identifiers of the book's resources: their named locks live under these names.
std::vector<std::string> resourceIdentifiers(const epub::epubBook& book);

// Base for the export tests: nothing may be left in the temporary directory, and none of the
// given resources' locks in /dev/shm.
class ExportTest : public testsupport::PrivateTempTest {
protected:
    void expectNothingLeft(const std::vector<std::string>& identifiers) const;
};

}  // namespace exporttest
