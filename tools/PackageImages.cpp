// Finding a book's images through META-INF/container.xml and the package document's manifest.
#include "tools/PackageImages.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cstring>

#include "core/FileKinds.h"
#include "platform/Strings.h"
#include "platform/PathParts.h"
#include "platform/ResolvedReference.h"
#include "tools/CZipReader.h"
#include "tools/PackageDocument.h"

namespace epub {

namespace {

// Sets one flag per archive entry and turns the flags into a list of indices. Normally two parses
// set them: container.xml gives the package document's path, and the manifest there gives hrefs,
// which are resolved to entry names and looked up in the archive. If either document can't be
// found, read or parsed, file extensions decide instead. A manifest that parses but lists no
// images gives an empty list, without that fallback.
constexpr char kContainerPath[] = "META-INF/container.xml";
constexpr char kPackageMediaType[] = "application/oebps-package+xml";

bool parseEntry(const CZipReader& reader, const std::string& name, tinyxml2::XMLDocument& document) {
    const int index = reader.FindEntry(name);
    std::vector<unsigned char> bytes;
    // The steps run in this order because FindEntry's negative result must not reach the read. The
    // buffer can go when this returns, since tinyxml2 parses a copy of its own.
    return index >= 0 && ReadPackageDocument(reader, index, bytes) == DocumentRead::Read &&
           ParsePackageDocument(bytes, document);
}

// Depth-first, in document order; an explicit stack, since the depth is the file's to choose.
template <typename Visit>
void visitElements(const tinyxml2::XMLDocument& document, Visit visit) {
    std::vector<const tinyxml2::XMLElement*> pending;
    if (const tinyxml2::XMLElement* root = document.RootElement()) pending.push_back(root);
    while (!pending.empty()) {
        const tinyxml2::XMLElement* element = pending.back();
        pending.pop_back();
        visit(*element);
        const std::size_t firstChild = pending.size();
        for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child;
             child = child->NextSiblingElement())
            pending.push_back(child);
        // The children were pushed in document order, so the last would be popped first. Reversing
        // just the part added here puts the first on top: for children a, b, c the stack ends in
        // c, b, a, and a's whole subtree is visited before b.
        std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(firstChild), pending.end());
    }
}

// The package document container.xml names: the first rootfile of the package media type, else
// the first rootfile at all. Empty when there is none.
std::string packagePath(const tinyxml2::XMLDocument& container) {
    std::string first;
    std::string typed;
    visitElements(container, [&](const tinyxml2::XMLElement& element) {
        if (std::strcmp(LocalName(element), "rootfile") != 0) return;
        const char* path = element.Attribute("full-path");
        if (!path || !*path) return;
        // Empty paths were skipped above, so an empty string here means that none was found yet,
        // and later rootfiles don't replace the first.
        if (first.empty()) first = path;
        const char* type = element.Attribute("media-type");
        if (typed.empty() && type && std::strcmp(type, kPackageMediaType) == 0) typed = path;
    });
    return typed.empty() ? first : typed;
}

bool isImageType(const char* mediaType) {
    // The comparison covers the first six characters: "IMAGE/PNG" passes, while "image" is too
    // short to match.
    return mediaType && platform::asciiLower(mediaType).compare(0, 6, "image/") == 0;
}

// False when the package cannot be read; `images` then stays empty.
bool manifestImages(const CZipReader& reader, std::vector<bool>& images) {
    tinyxml2::XMLDocument container;
    if (!parseEntry(reader, kContainerPath, container)) return false;
    const std::string package = packagePath(container);
    tinyxml2::XMLDocument document;
    if (package.empty() || !parseEntry(reader, package, document)) return false;
    visitElements(document, [&](const tinyxml2::XMLElement& element) {
        if (std::strcmp(LocalName(element), "item") != 0) return;
        // The root element's parent is the document itself, for which ToElement gives null. Items
        // that are not directly inside a manifest element are left out.
        const tinyxml2::XMLElement* parent = element.Parent() ? element.Parent()->ToElement() : nullptr;
        if (!parent || std::strcmp(LocalName(*parent), "manifest") != 0) return;
        const char* href = element.Attribute("href");
        if (!href || !isImageType(element.Attribute("media-type"))) return;
        const std::string name = ResolveHref(package, href);
        const int index = name.empty() ? -1 : reader.FindEntry(name);
        // Two items that name the same entry set the same flag, which is why no index comes out
        // twice. Hrefs without an entry are passed over.
        if (index >= 0) images[static_cast<std::size_t>(index)] = true;
    });
    return true;
}

}  // namespace

bool IsImageEntry(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    // A dot followed by a separator belongs to a folder: "images.d/cover" has no extension.
    if (dot == std::string::npos || name.find_first_of("/\\", dot) != std::string::npos) return false;
    const FileType* type = fileTypeOf(platform::asciiLower(name.substr(dot + 1)));
    return type && type->kind == FileKind::Image;
}

std::string ResolveHref(const std::string& packagePath, const std::string& href) {
    // The archive's root stands for "/"; a ".." past it leaves the book, and leads to no entry.
    const platform::ResolvedReference target = platform::resolveReference(href, "/" + platform::folderOf(packagePath));
    if (target.kind != platform::ResolvedReference::Kind::File || target.climbedAboveRoot) return {};
    if (target.path.back() == '/') return {};  // a folder
    // Drops the "/" that stood for the archive's root, so "/OEBPS/a.png" becomes "OEBPS/a.png",
    // the form FindEntry is asked for.
    return target.path.substr(1);
}

std::vector<int> ImageEntries(const CZipReader& reader) {
    // A negative count would turn into a huge size in the cast below.
    const int count = std::max(reader.EntryCount(), 0);
    std::vector<bool> images(static_cast<std::size_t>(count), false);
    // On false no flag has been set, because both documents are parsed before the first one is.
    if (!manifestImages(reader, images)) {
        for (int i = 0; i < count; ++i) images[static_cast<std::size_t>(i)] = IsImageEntry(reader.EntryName(i));
    }
    std::vector<int> indices;
    for (int i = 0; i < count; ++i)
        if (images[static_cast<std::size_t>(i)]) indices.push_back(i);
    return indices;
}

}  // namespace epub
