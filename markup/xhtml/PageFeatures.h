#pragma once
// What a saved page holds that the package must declare of it: MathML, inline SVG, and
// resources it loads from outside the book.
#include <xercesc/dom/DOMDocument.hpp>

namespace epub {

struct PageFeatures {
    bool mathml = false;           // a math element in the MathML namespace
    bool svg = false;              // an svg element in the SVG namespace, in the page itself
    bool remoteResources = false;  // something it loads (not a link it leads to) is remote
};

// The features of a page as it is written. A page loads a picture, a sound or a film through
// src (img, audio, video, source, track, embed, input), data (object), href or xlink:href
// (SVG image, use, feImage), a style sheet through link rel="stylesheet", and whatever its
// style elements and style attributes name with url() or @import.
PageFeatures pageFeatures(const xercesc::DOMDocument& page);

}  // namespace epub
