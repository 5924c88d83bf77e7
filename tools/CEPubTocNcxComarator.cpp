// toc.ncx: the content of the "dtb:uid" meta element is masked before the comparison.
#include "tools/CEPubTocNcxComarator.h"

#include <tinyxml2.h>

#include <cstring>

namespace epub {

ComparisonResult CEPubTocNcxComarator::CompareDocuments(tinyxml2::XMLDocument& first,
                                                        tinyxml2::XMLDocument& second) const {
    const auto mask = [](tinyxml2::XMLElement& element) {
        if (std::strcmp(element.Name(), "meta") != 0) return;
        const char* name = element.Attribute("name");
        if (name && std::strcmp(name, "dtb:uid") == 0)
            element.SetAttribute("content", kMaskedIdentifier);
    };
    VisitElements(first, mask);
    VisitElements(second, mask);
    return ComparePrinted(first, second);
}

}  // namespace epub
