#pragma once
// content.opf: "dc:identifier" texts with "urn:uuid" and the dcterms:modified time are masked
// before the comparison.
#include "tools/CXMLComparator.h"

namespace epub {

class CEPubContentOpfComarator : public CXMLComparator {
public:
    ComparisonResult CompareDocuments(tinyxml2::XMLDocument& first,
                                      tinyxml2::XMLDocument& second) const override;
};

}  // namespace epub
