#pragma once
// The entries of an archive made of a folder, in the order they go into it.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace epub {

struct ArchiveEntry {
    std::u16string path;  // of the folder or file
    std::string name;     // in the archive: UTF-8, "/" between parts, a folder's ending in "/"
    bool folder = false;
};

// How listing a folder for its archive ended.
enum class ListingOutcome {
    Listed,      // every folder and file below it is in the list
    NotAFolder,  // the path names no folder
};

struct ArchiveListing {
    ListingOutcome outcome = ListingOutcome::Listed;
    std::vector<ArchiveEntry> entries;
};

// The folders and files below `folder` as the folder listing yields them, depth first, each
// folder before what it holds; their names are their paths without the first `prefixLength`
// characters. Folders that hold no file, also below them, and the mimetype file of `folder`
// itself (the archive's first entry, added on its own) are left out. `poll` is called before
// and after each entry, and may raise to stop the listing.
ArchiveListing listArchiveEntries(const std::u16string& folder, std::size_t prefixLength,
                                  const std::function<void()>& poll = {});

}  // namespace epub
