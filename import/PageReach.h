#pragma once
// The local files an imported page may bring into the book, and why a reference reaches none.
#include <string>
#include <vector>

#include "platform/FileReach.h"
#include "platform/ResolvedReference.h"

namespace epubImport {

// A page reaches the regular files under its own folder and under the resource roots the script
// named for the book. Its folder is the one that holds the page's file, with the links of the
// path it was imported by resolved, so that its references are taken from where its file is, as
// the file system takes them; what they name is looked at with its links resolved too.
class PageReach {
public:
    PageReach(const std::u16string& pagePath, const std::vector<std::u16string>& bookRoots);

    // The page's folder, absolute and with its links resolved: what its references are relative to.
    const std::string& folder() const { return folder_; }

    // The file a local reference names, with its links resolved; empty with `refusal` set
    // when the page may not bring it in (or it names no file the book could read).
    std::u16string file(const platform::ResolvedReference& reference, std::u16string& refusal) const;

private:
    std::string folder_;
    platform::FileReach reach_;
    bool hasBookRoots_;
};

}  // namespace epubImport
