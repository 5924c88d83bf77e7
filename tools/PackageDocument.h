#pragma once
// Package documents (container.xml, content.opf, toc.ncx) are the only entries read whole and
// parsed; these bounds keep the memory that takes small, whatever a book holds.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
}  // namespace tinyxml2

class CZipReader;

namespace epub {

// Far above any real package document (the largest known are a few MB).
constexpr std::uint64_t kPackageDocumentLimit = 16u << 20;
// The parser takes about 130 bytes per element: 250000 tags keep a document near 30 MB.
constexpr std::size_t kPackageTagLimit = 250000;

enum class DocumentRead { Read, TooLarge, Unreadable };

// Reads entry `index` whole when its declared size is within kPackageDocumentLimit.
DocumentRead ReadPackageDocument(const CZipReader& reader, int index, std::vector<unsigned char>& bytes);

// Parses `bytes`; false when they are not well-formed XML or hold more than kPackageTagLimit tags.
bool ParsePackageDocument(const std::vector<unsigned char>& bytes, tinyxml2::XMLDocument& document);

// The element's name without its namespace prefix.
const char* LocalName(const tinyxml2::XMLElement& element);

}  // namespace epub
