#pragma once
// Unique, valid ids for a page, with the page's own links following them.
#include <string>
#include <xercesc/dom/DOMDocument.hpp>

namespace epub {

// Whether the id is an XML name without colons that every XML 1.0 parser reads.
bool isValidXhtmlId(const std::u16string& id);

// Every id that is not an XML name without colons, or that an earlier element already has, is
// renamed to a unique valid id. Links within the page ("#old") that named a renamed id lead to
// its new name; the id references of the XHTML table (headers, ...) follow too and lose the
// names no element has. The first element with an id keeps it, as readers would resolve it.
void makeIdsUnique(xercesc::DOMDocument& document);

}  // namespace epub
