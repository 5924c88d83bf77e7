#pragma once
// A picture page of a fixed layout: a page of the picture's own size that the picture fills.
#include <xercesc/dom/DOMDocument.hpp>

namespace epub {

// Makes a page that shows one picture a fixed page of `width` by `height` CSS pixels, the
// picture's size: the viewport its reading system lays it out in (a meta element "viewport",
// "width=W, height=H"), no margin around the body, and the picture (its img) drawn at that size
// from the page's top left corner. Raises only the XML library's exceptions.
void fillViewport(xercesc::DOMDocument& page, unsigned width, unsigned height);

}  // namespace epub
