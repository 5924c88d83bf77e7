// The local files an imported page may bring into the book, and why a reference reaches none.
#include "import/PageReach.h"

#include "platform/FileIdentity.h"
#include "platform/PathParts.h"
#include "platform/Strings.h"

namespace epubImport {

namespace {

// Settles which local file a page's reference leads to, or why it leads to none. The constructor
// resolves the page's path, takes its folder and hands it, with the book's roots, to a FileReach.
// For each reference, file() asks that object and turns the verdict into a path or a refusal text.
// Nothing is changed after construction, so one object serves a page's pictures and style sheets
// alike.
std::vector<std::string> rootsOf(const std::string& folder, const std::vector<std::u16string>& bookRoots) {
    std::vector<std::string> roots{folder};
    for (const std::u16string& root : bookRoots) roots.push_back(platform::toUtf8(root));
    return roots;
}

}  // namespace

// reach_ is built from folder_, and members are initialized in the order of their declaration, so
// folder_ must stay declared before reach_.
PageReach::PageReach(const std::u16string& pagePath, const std::vector<std::u16string>& bookRoots)
    : folder_(platform::folderOf(platform::toUtf8(platform::resolvedPath(pagePath)))),
      reach_(rootsOf(folder_, bookRoots)),
      hasBookRoots_(!bookRoots.empty()) {}

std::u16string PageReach::file(const platform::ResolvedReference& reference, std::u16string& refusal) const {
    using Verdict = platform::FileReach::Verdict;
    if (reference.kind == platform::ResolvedReference::Kind::Unusable) {
        refusal = platform::fromUtf8(reference.problem);
        return {};
    }
    const platform::FileReach::Result found = reach_.reach(reference.path);
    switch (found.verdict) {
        case Verdict::Reached: return platform::fromUtf8(found.path);
        case Verdict::Missing: refusal = u"no such file"; break;
        case Verdict::Folder: refusal = u"a folder"; break;
        case Verdict::NotRegular: refusal = u"not a regular file"; break;
        case Verdict::SystemFile: refusal = u"a file of the system, not of the page"; break;
        case Verdict::Unreadable: refusal = u"cannot be read"; break;
        case Verdict::Outside:
            // The roots are mentioned only when the book has some.
            refusal = hasBookRoots_ ? u"outside the page's folder and the book's resource roots"
                                    : u"outside the page's folder";
            break;
    }
    return {};
}

}  // namespace epubImport
