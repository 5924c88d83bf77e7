#pragma once
// Bounding how deep the elements of a page nest and how many attributes they carry, before Tidy
// reads it.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace epub {

// The deepest an element of a page may lie. Browsers' parsers stop at 512 levels; but what
// Tidy and the XML parser spend on an element grows with its depth, so that at 512 a nested
// page cost two to three times as much a byte as a shallow one, and 128 levels of indenting
// blocks are already some 5 000 pixels wide, more than any reader's page. The 3 555 pages of
// documentation installed on a Debian system nest 25 levels at most.
constexpr std::size_t kMaxNestingDepth = 128;

// The most attributes an element keeps. Tidy and the XML parser look for an attribute's name
// among those of its element before they add it, so an element with 80 000 attributes took
// minutes; no element of XHTML, SVG or MathML has more than a few dozen that mean anything.
constexpr std::size_t kMaxAttributes = 128;

struct LimitedMarkup {
    std::optional<std::string> text;  // the markup within the limits; nothing (no copy) when it was
    std::size_t elementsCut = 0;      // the start tags that lost attributes past maxAttributes
};

// Tidy's parser spends time in proportion to the depth of every text it reads, and recurses
// once per level: a page of nested elements cost the square of its size. Here an element that
// would open deeper than maxDepth opens at maxDepth instead, as browsers place one beyond their
// limit: the element open there is closed first, so the deeper elements follow one another as
// siblings, each with its own content, in the order of the page. The end tags of the elements closed early are
// dropped. The depth is followed as HTML's parsing rules imply it (void and raw-text elements,
// implied end tags of paragraphs, list items, table cells and rows, options).
// A start tag keeps the first of the attributes of one name, as browsers do, and the first
// maxAttributes names.
LimitedMarkup limitMarkup(std::string_view markup, std::size_t maxDepth = kMaxNestingDepth,
                          std::size_t maxAttributes = kMaxAttributes);

}  // namespace epub
