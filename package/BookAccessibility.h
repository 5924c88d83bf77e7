#pragma once
// The accessibility metadata of a book as EPUB 2 packages carry it (schema.org properties in
// meta elements): derived from what the book holds, overridden or extended by the script.
#include <string>
#include <vector>

namespace epub {

class epubBook;

class BookAccessibility {
public:
    // One meta element of the package: a property and one value.
    struct Entry {
        std::u16string name;
        std::u16string value;
    };

    // Reads the book's pages (their text, pictures with and without a text alternative,
    // headings) and pictures (whether one is animated), and the values the script set.
    explicit BookAccessibility(const epubBook& book);

    // The entries in the order they are written: access modes, sufficient access modes,
    // features, hazards, summary, then the other properties the script set. For access modes
    // and features the script's values are added to the book's own; for sufficient access
    // modes, hazards and the summary they replace them.
    std::vector<Entry> entries() const;

    // The property that a metadata key names, in any letter case, "schema:" optional
    // ("Schema:accessmode" and "Accessibilityhazard" give "schema:accessMode" and
    // "schema:accessibilityHazard"; "a11y:certifiedBy" and "dcterms:conformsTo" need their
    // prefix); empty when it names none.
    static std::u16string propertyOfKey(const std::u16string& key);

private:
    std::vector<Entry> entries_;
};

}  // namespace epub
