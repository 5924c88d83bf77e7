// Bounded reading and parsing of package documents.
#include "tools/PackageDocument.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cstring>

#include "tools/CZipReader.h"

namespace epub {

// Sets limits before spending memory: the declared size is compared with the limit before a byte
// is read, and tags are counted before tinyxml2 builds its tree. The first function fills the
// buffer the second one parses.
DocumentRead ReadPackageDocument(const CZipReader& reader, int index, std::vector<unsigned char>& bytes) {
    std::uint64_t size = 0;
    if (!reader.EntrySize(index, size)) return DocumentRead::Unreadable;
    if (size > kPackageDocumentLimit) return DocumentRead::TooLarge;
    return reader.ReadEntry(index, bytes) ? DocumentRead::Read : DocumentRead::Unreadable;
}

bool ParsePackageDocument(const std::vector<unsigned char>& bytes, tinyxml2::XMLDocument& document) {
    // Counts every "<", closing tags and comments included, so "<a></a>" counts as 2 and the count
    // is never below the number of elements.
    if (static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '<')) > kPackageTagLimit)
        return false;
    return document.Parse(reinterpret_cast<const char*>(bytes.data()), bytes.size()) ==
           tinyxml2::XML_SUCCESS;
}

const char* LocalName(const tinyxml2::XMLElement& element) {
    const char* name = element.Name();
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

}  // namespace epub
