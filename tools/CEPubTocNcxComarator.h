#pragma once
// toc.ncx: the content of the "dtb:uid" meta element is masked before the comparison.
#include "tools/CXMLComparator.h"

namespace epub {

class CEPubTocNcxComarator : public CXMLComparator {
public:
    ComparisonResult CompareDocuments(tinyxml2::XMLDocument& first,
                                      tinyxml2::XMLDocument& second) const override;
};

}  // namespace epub
