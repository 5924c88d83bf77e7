// The entries of an archive made of a folder, in the order they go into it.
#include "export/ArchiveEntries.h"

#include <boost/filesystem.hpp>

#include "platform/DirectoryListing.h"
#include "platform/Strings.h"

namespace epub {

namespace {

std::string entryName(const std::u16string& fullPath, size_t prefixLength) {
    std::string name = platform::toUtf8(fullPath.substr(std::min(prefixLength, fullPath.size())));
    for (auto& c : name)
        if (c == '\\') c = '/';
    return name;
}

// Lists what lies below `folder` into `entries`; whether that was any file. A folder that holds
// no file, also below it, gets no entry in the book: reading systems have no use for it, and
// checkers warn about it.
bool listBelow(const std::u16string& folder, std::size_t prefixLength, bool isRoot,
               const std::function<void()>& poll, std::vector<ArchiveEntry>& entries) {
    bool anyFile = false;
    for (const auto& entry : platform::listDirectory(folder)) {
        if (poll) poll();
        if (entry.type == platform::DirectoryEntry::Type::Folder) {
            const std::size_t at = entries.size();
            // The zip library would add the "/" of a folder's name itself.
            entries.push_back({entry.path, entryName(entry.path, prefixLength) + "/", true});
            if (listBelow(entry.path, prefixLength, false, poll, entries)) {
                anyFile = true;
            } else {
                entries.resize(at);
            }
        } else if (entry.type == platform::DirectoryEntry::Type::File) {
            // Already the first entry of the archive.
            if (!(isRoot && entry.name == u"mimetype")) entries.push_back({entry.path, entryName(entry.path, prefixLength), false});
            anyFile = true;
        }
        if (poll) poll();
    }
    return anyFile;
}

}  // namespace

ArchiveListing listArchiveEntries(const std::u16string& folder, std::size_t prefixLength,
                                  const std::function<void()>& poll) {
    boost::system::error_code ec;
    if (!boost::filesystem::is_directory(boost::filesystem::path(platform::toUtf8(folder)), ec))
        return {ListingOutcome::NotAFolder, {}};
    ArchiveListing listing;
    listBelow(folder, prefixLength, folder.size() + 1 == prefixLength, poll, listing.entries);
    return listing;
}

}  // namespace epub
