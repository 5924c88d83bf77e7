// content.opf: "dc:identifier" texts with "urn:uuid" and the dcterms:modified time are masked
// before the comparison.
#include "tools/CEPubContentOpfComarator.h"

#include <tinyxml2.h>

#include <cstring>

namespace epub {

ComparisonResult CEPubContentOpfComarator::CompareDocuments(tinyxml2::XMLDocument& first,
                                                            tinyxml2::XMLDocument& second) const {
    // A "urn:uuid" identifier is generated afresh by every export; other schemes stay compared.
    // So is the time an EPUB 3 package says it was last changed.
    const auto mask = [](tinyxml2::XMLElement& element) {
        tinyxml2::XMLNode* child = element.FirstChild();
        tinyxml2::XMLText* text = child ? child->ToText() : nullptr;
        if (!text) return;
        if (std::strcmp(element.Name(), "dc:identifier") == 0 && std::strstr(text->Value(), "urn:uuid")) {
            text->SetValue(kMaskedIdentifier);
        } else if (std::strcmp(element.Name(), "meta") == 0) {
            const char* property = element.Attribute("property");
            if (property && std::strcmp(property, "dcterms:modified") == 0) text->SetValue(kMaskedTime);
        }
    };
    VisitElements(first, mask);
    VisitElements(second, mask);
    return ComparePrinted(first, second);
}

}  // namespace epub
