#pragma once
// The id attributes of a page's document.
#include <set>
#include <string>
#include <xercesc/dom/DOMNode.hpp>

namespace epub {

// The values of the id attributes of the elements at and below `root`.
std::set<std::u16string> collectIds(xercesc::DOMNode* root);

}  // namespace epub
