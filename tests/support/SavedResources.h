#pragma once
// A book's pages saved into their own files, for tests that read the files or make the package
// documents, which declare what the saved pages hold.

namespace epub {
class epubBook;
}

namespace testsupport {

// Readies the pages for saving as the exporter does, then takes the lock of every resource in
// turn and writes each page that has a document to its file, as it goes into the book. Raises
// epubCantGetResourceMutex naming a resource whose lock another holder keeps, and what saving a
// page raises (epubCantWriteFile naming it).
void saveResources(epub::epubBook& book);

}  // namespace testsupport
