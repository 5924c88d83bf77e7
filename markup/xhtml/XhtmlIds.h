#pragma once
// Unique, valid ids for a page, with the page's own links following them.
#include <string>
#include <unordered_map>
#include <xercesc/dom/DOMDocument.hpp>

namespace epub {

// The ids a page's elements had that they no longer have, with the id that now stands for each:
// the new id of the first element that had it. Links from other pages follow them.
using RenamedIds = std::unordered_map<std::u16string, std::u16string>;

// Whether the id is an XML name without colons that every XML 1.0 parser reads.
bool isValidXhtmlId(const std::u16string& id);

// Every id that is not an XML name without colons, or that an earlier element already has, is
// renamed to a unique valid id. Links within the page ("#old") that named a renamed id lead to
// its new name; the id references of the XHTML table (headers, ...) follow too and lose the
// names no element has. The first element with an id keeps it, as readers would resolve it.
// A repeated id is numbered on from the last number its name was given ("x_2", "x_3", ...).
// Returns the ids that were renamed.
RenamedIds makeIdsUnique(xercesc::DOMDocument& document);

}  // namespace epub
