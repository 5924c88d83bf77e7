// content.opf: "dc:identifier" texts with "urn:uuid" are masked before the comparison.
#include "tools/CEPubContentOpfComarator.h"

#include <tinyxml2.h>

#include <cstring>

namespace epub {

ComparisonResult CEPubContentOpfComarator::CompareDocuments(tinyxml2::XMLDocument& first,
                                                            tinyxml2::XMLDocument& second) const {
    // A "urn:uuid" identifier is generated afresh by every export; other schemes stay compared.
    const auto mask = [](tinyxml2::XMLElement& element) {
        if (std::strcmp(element.Name(), "dc:identifier") != 0) return;
        tinyxml2::XMLNode* child = element.FirstChild();
        tinyxml2::XMLText* text = child ? child->ToText() : nullptr;
        if (text && std::strstr(text->Value(), "urn:uuid")) text->SetValue(kMaskedIdentifier);
    };
    VisitElements(first, mask);
    VisitElements(second, mask);
    return ComparePrinted(first, second);
}

}  // namespace epub
