#pragma once
// What the entities and attribute defaults a document declares would add to it, counted from the
// declarations and the document's text before anything is expanded.
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace epub {

// A few hundred bytes of declarations can stand for gigabytes of text: an entity of 100 000
// characters referred to 2 000 times, or entities that refer to each other ten times over ten
// levels. The parser only counts expansions; this counts the characters they make.
class ExpansionCount {
public:
    // A general entity and its replacement text as the parser holds it (character references
    // already replaced, references to other entities not). The first declaration of a name counts.
    void declareEntity(std::u16string_view name, std::u16string_view value);
    // An attribute default that every start tag of the element without the attribute gets.
    void declareDefault(std::u16string_view element, std::size_t valueLength);

    // The characters that the entity references and the start tags of `document` (UTF-8) add
    // when expanded, a reference counting one besides its text; `limit` + 1 when that is more
    // than `limit`. Comments, CDATA sections and processing instructions expand nothing.
    std::size_t expandedSize(std::string_view document, std::size_t limit) const;

private:
    struct Entity {
        std::size_t plain = 0;              // characters of its text that are no entity reference
        std::vector<std::string> references;  // the entities its text refers to, once per reference
    };
    // Each entity's full expansion, `cap` at most, following references without recursion.
    std::unordered_map<std::string, std::size_t> expansions(std::size_t cap) const;

    std::unordered_map<std::string, Entity> entities_;
    std::unordered_map<std::string, std::size_t> defaults_;
};

}  // namespace epub
