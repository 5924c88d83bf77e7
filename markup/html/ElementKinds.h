#pragma once
// What kind of element an HTML element is: void, raw text, inline or block.
#include <string_view>
#include <vector>

namespace epub {

enum class ElementKind : unsigned {
    Void = 1u << 0,     // no content and no end tag
    RawText = 1u << 1,  // its content is text up to its own end tag, references and all
    Inline = 1u << 2,   // written within the line of its parent
    Block = 1u << 3,
};

// The kinds of the element with this lower-case name (ElementKind bits); 0 for a name the table
// does not know. The table is generated from Debian's lists by make_element_kinds.py.
unsigned elementKinds(std::string_view lowerName);

// The names of the elements of one kind, in the order of their names.
std::vector<std::string_view> elementsOfKind(ElementKind kind);

inline bool isElementOfKind(std::string_view lowerName, ElementKind kind) {
    return (elementKinds(lowerName) & static_cast<unsigned>(kind)) != 0;
}

}  // namespace epub
