#pragma once
// Comparison of package documents as XML: both contents are parsed with tinyxml2, and the
// subclass masks what every export generates afresh before the printed forms are compared.
#include <functional>

#include "tools/CComparator.h"

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
}  // namespace tinyxml2

class CXMLComparator : public CComparator {
public:
    epub::ComparisonResult Compare(const std::vector<unsigned char>& first,
                                   const std::vector<unsigned char>& second) const override;
    virtual epub::ComparisonResult CompareDocuments(tinyxml2::XMLDocument& first,
                                                    tinyxml2::XMLDocument& second) const = 0;

protected:
    // Visits the root element and all elements below it, in document order.
    static void VisitElements(tinyxml2::XMLDocument& document,
                              const std::function<void(tinyxml2::XMLElement&)>& visit);
    // Equal when both documents print the same, else Different with "Different XML".
    static epub::ComparisonResult ComparePrinted(tinyxml2::XMLDocument& first, tinyxml2::XMLDocument& second);
};

// The text that replaces a generated identifier in both documents.
inline constexpr const char* kMaskedIdentifier = "GUID_was_here";
// The text that replaces the time of the export in both documents.
inline constexpr const char* kMaskedTime = "time_was_here";
