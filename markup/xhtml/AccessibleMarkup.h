#pragma once
// What a valid page still lacks for assistive technology, mended: its language, a title that
// says something, access keys used once, headings of a level, definition lists whose terms have
// descriptions.
#include <string>
#include <xercesc/dom/DOMDocument.hpp>

namespace epub {

// Mends a page that makeValidXhtml has made valid, so that its attributes are valid too:
// - the html element carries xml:lang and lang with the same tag: the page's own (xml:lang,
//   else lang), else `fallbackLanguage`; none when both are empty;
// - a title that says nothing takes the text of the page's first heading, else `fallbackTitle`
//   (the book's); it stays as it is when both are empty;
// - an accesskey that an earlier element of the page carries (in any letter case) is dropped,
//   so that each key leads to one place;
// - an element whose role is heading (a page of an EPUB 3 book keeps roles) and that says no
//   aria-level gets the level ARIA gives it, 2;
// - a definition list that ends with terms gets an empty description after them, and one that
//   starts with descriptions an empty term before them: every term has a description.
// Raises only the XML library's exceptions.
void makeAccessible(xercesc::DOMDocument& page, const std::u16string& fallbackLanguage,
                    const std::u16string& fallbackTitle);

}  // namespace epub
