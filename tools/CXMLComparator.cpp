// Comparison of package documents as XML: both contents are parsed with tinyxml2, and the
#include "tools/CXMLComparator.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "tools/CCompareException.h"

namespace {

bool parse(tinyxml2::XMLDocument& document, const std::vector<unsigned char>& content) {
    return document.Parse(reinterpret_cast<const char*>(content.data()), content.size()) ==
           tinyxml2::XML_SUCCESS;
}

}  // namespace

void CXMLComparator::Compare(const std::vector<unsigned char>& first,
                             const std::vector<unsigned char>& second) const {
    tinyxml2::XMLDocument firstDocument;
    tinyxml2::XMLDocument secondDocument;
    if (!parse(firstDocument, first)) throw CCompareException("Can't parse XML in file1");
    if (!parse(secondDocument, second)) throw CCompareException("Can't parse XML in file2");
    CompareDocuments(firstDocument, secondDocument);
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

void CXMLComparator::ComparePrinted(tinyxml2::XMLDocument& first, tinyxml2::XMLDocument& second) {
    tinyxml2::XMLPrinter firstPrinter;
    tinyxml2::XMLPrinter secondPrinter;
    first.Print(&firstPrinter);
    second.Print(&secondPrinter);
    if (firstPrinter.CStrSize() != secondPrinter.CStrSize() ||
        std::memcmp(firstPrinter.CStr(), secondPrinter.CStr(),
                    static_cast<std::size_t>(firstPrinter.CStrSize())) != 0)
        throw CCompareException("Different XML");
}
