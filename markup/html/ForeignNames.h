#pragma once
// How SVG and MathML spell their names, which HTML's parser reads in lower case.
#include <string_view>

namespace epub {

enum class ForeignVocabulary { Svg, MathMl };

// The element or attribute name as the vocabulary spells it ("viewBox" for "viewbox"); the
// lower-case name itself when the vocabulary spells it so, or does not know it. The table is
// generated from the SVG 1.1 and MathML 3 DTDs by make_foreign_names.py.
std::string_view foreignElementName(ForeignVocabulary vocabulary, std::string_view lowerName);
std::string_view foreignAttributeName(ForeignVocabulary vocabulary, std::string_view lowerName);

// Whether the lower-case name is one of the prefixed attributes the vocabularies take
// ("xlink:href", "xml:lang"), whose prefix a page need not declare.
bool isForeignPrefixedAttribute(std::string_view lowerName);

}  // namespace epub
