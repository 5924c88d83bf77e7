// Comparison of package documents as XML: both contents are parsed with tinyxml2, and the
#include "tools/CXMLComparator.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tools/CBinaryComparator.h"
#include "tools/PackageDocument.h"

namespace {

// A document the parser cannot read is still compared: byte for byte, saying so if it differs.
epub::ComparisonResult unparsed(const char* which, const std::vector<unsigned char>& first,
                                const std::vector<unsigned char>& second) {
    epub::ComparisonResult bytes = CBinaryComparator().Compare(first, second);
    if (bytes.isEqual()) return bytes;
    return epub::ComparisonResult::different(std::string("Can't parse XML in ") + which +
                                             ", compared byte for byte: " + bytes.message);
}

}  // namespace

epub::ComparisonResult CXMLComparator::Compare(const std::vector<unsigned char>& first,
                                               const std::vector<unsigned char>& second) const {
    // Equal bytes are equal documents, also those the parser cannot read (too deep, too large).
    if (first == second) return epub::ComparisonResult::equal();
    tinyxml2::XMLDocument firstDocument;
    tinyxml2::XMLDocument secondDocument;
    if (!epub::ParsePackageDocument(first, firstDocument)) return unparsed("file1", first, second);
    if (!epub::ParsePackageDocument(second, secondDocument)) return unparsed("file2", first, second);
    return CompareDocuments(firstDocument, secondDocument);
}

void CXMLComparator::VisitElements(tinyxml2::XMLDocument& document,
                                   const std::function<void(tinyxml2::XMLElement&)>& visit) {
    // Iterative walk: nesting depth is whatever the file brings.
    std::vector<tinyxml2::XMLElement*> pending;
    if (tinyxml2::XMLElement* root = document.RootElement()) pending.push_back(root);
    while (!pending.empty()) {
        tinyxml2::XMLElement* element = pending.back();
        pending.pop_back();
        visit(*element);
        const std::size_t firstChild = pending.size();
        for (tinyxml2::XMLElement* child = element->FirstChildElement(); child;
             child = child->NextSiblingElement())
            pending.push_back(child);
        std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(firstChild), pending.end());
    }
}

epub::ComparisonResult CXMLComparator::ComparePrinted(tinyxml2::XMLDocument& first, tinyxml2::XMLDocument& second) {
    tinyxml2::XMLPrinter firstPrinter;
    tinyxml2::XMLPrinter secondPrinter;
    first.Print(&firstPrinter);
    second.Print(&secondPrinter);
    if (firstPrinter.CStrSize() != secondPrinter.CStrSize() ||
        std::memcmp(firstPrinter.CStr(), secondPrinter.CStr(),
                    static_cast<std::size_t>(firstPrinter.CStrSize())) != 0)
        return epub::ComparisonResult::different("Different XML");
    return epub::ComparisonResult::equal();
}
