#pragma once
// Reading back the archives that tests produce: their entries in order, with names and data.
#include <ctime>
#include <string>
#include <vector>

namespace testsupport {

struct ArchiveEntry {
    std::string name;
    int method;  // ZIP_CM_STORE, ZIP_CM_DEFLATE, ...
    std::string data;
    std::time_t mtime;  // the stored wall-clock time read in the current time zone
};

// Every entry of the archive in index order; fails the test when it cannot be read.
std::vector<ArchiveEntry> readArchive(const std::string& path);

// The names of the entries in index order; fails the test when the archive cannot be opened.
std::vector<std::string> entryNames(const std::string& path);

}  // namespace testsupport
