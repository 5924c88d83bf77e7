// HTML's named references as character references, and as the declarations of the names that
// the XHTML entity sets lack.
#include "markup/html/NamedReferences.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const epub::NamedReference& reference(const char* name) {
    const epub::NamedReference* found = epub::namedReference(name);
    EXPECT_NE(found, nullptr) << name;
    static const epub::NamedReference none{};
    return found ? *found : none;
}

TEST(NamedReferences, StandForTheirCodePointsInHex) {
    const struct {
        const char* name;
        std::string references;
        // What its declaration says, or empty where the XHTML entity sets declare the name.
        std::string declaration;
    } cases[] = {
        {"check", "&#x2713;", "<!ENTITY check \"&#38;#x2713;\">\r\n"},
        {"NotEqualTilde", "&#x2242;&#x338;", "<!ENTITY NotEqualTilde \"&#38;#x2242;&#38;#x338;\">\r\n"},
        {"AMP", "&#x26;", "<!ENTITY AMP \"&#38;#x26;\">\r\n"},
        {"amp", "&#x26;", ""},
        {"eacute", "&#xE9;", ""},
    };
    const std::string& declarations = epub::namedReferenceDeclarations();
    for (const auto& c : cases) {
        EXPECT_EQ(epub::numericReferences(reference(c.name)), c.references) << c.name;
        const std::string start = std::string("<!ENTITY ") + c.name + " ";
        const std::size_t at = declarations.find(start);
        if (c.declaration.empty()) {
            EXPECT_EQ(at, std::string::npos) << c.name;
        } else {
            ASSERT_NE(at, std::string::npos) << c.name;
            EXPECT_EQ(declarations.substr(at, c.declaration.size()), c.declaration) << c.name;
        }
    }
}

}  // namespace
