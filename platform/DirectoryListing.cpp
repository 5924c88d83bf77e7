// Folder listing in a fixed order: names compared by their upper-case forms.
#include "platform/DirectoryListing.h"

#include <algorithm>
#include <boost/filesystem.hpp>

#include "platform/Strings.h"

namespace fs = boost::filesystem;

namespace platform {

namespace {

DirectoryEntry::Type typeOf(const fs::directory_entry& entry) {
    // Links are not followed: a link to a folder above would otherwise recurse forever.
    const fs::file_status status = entry.symlink_status();
    if (fs::is_directory(status)) return DirectoryEntry::Type::Folder;
    if (fs::is_regular_file(status)) return DirectoryEntry::Type::File;
    return DirectoryEntry::Type::Other;
}

// Upper case, not lower: "_" and the other marks between "Z" and "a" then sort after the letters,
// as they do there.
std::u16string collationKey(std::u16string name) { return asciiUpper(std::move(name)); }

}  // namespace

std::vector<DirectoryEntry> listDirectory(const std::u16string& folder) {
    std::u16string prefix = folder;
    if (prefix.empty() || prefix.back() != u'/') prefix += u'/';

    struct Keyed {
        std::u16string key;
        DirectoryEntry entry;
    };
    std::vector<Keyed> found;
    for (fs::directory_iterator it(fs::path(toUtf8(folder))), end; it != end; ++it) {
        std::u16string name = fromUtf8(it->path().filename().string());
        // A name that is not UTF-8 cannot be given to the wide-string side at all.
        if (name.empty()) continue;
        found.push_back({collationKey(name), {prefix + name, name, typeOf(*it)}});
    }
    std::sort(found.begin(), found.end(), [](const Keyed& a, const Keyed& b) {
        if (a.key != b.key) return a.key < b.key;
        return a.entry.name < b.entry.name;
    });

    std::vector<DirectoryEntry> entries;
    entries.reserve(found.size());
    for (auto& k : found) entries.push_back(std::move(k.entry));
    return entries;
}

}  // namespace platform
