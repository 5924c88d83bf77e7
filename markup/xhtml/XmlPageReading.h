#pragma once
// Reading a page that is well-formed XML in the XHTML namespace as XML: the HTML cleaning knows
// no namespace prefixes and reads "<div/>" as an unclosed division, and lost such pages' content.
#include <cstddef>
#include <string>

#include "markup/text/PageDecoding.h"

namespace epub {

enum class XmlPageOutcome {
    Rewritten,      // text holds the page as plain XHTML markup
    NotXhtml,       // no well-formed XML with its root in the XHTML namespace: the page is HTML
    ExpandsTooFar,  // its entities and attribute defaults would expand to more than expansionLimit
};

struct XmlPage {
    XmlPageOutcome outcome = XmlPageOutcome::NotXhtml;
    std::string text;
    // The characters the page's own entities and attribute defaults may add to it.
    std::size_t expansionLimit = 0;
    // The elements that carried more than kMaxAttributes attributes and keep the first of them.
    std::size_t elementsCut = 0;
};

// The page (UTF-8) written again as plain XHTML markup: XHTML elements and attributes without
// prefix, other namespaces declared where they are used, entity references as characters, no
// document type or processing instructions, every element closed as HTML reads it. A page whose
// elements nest deeper than kMaxNestingDepth is left to the cleaning, which cuts its nesting.
// What its declarations would expand to is counted before anything is expanded. A page read as
// XML, as browsers read an .xhtml file, keeps the line break that starts a pre (HTML's reading,
// which follows, drops one).
XmlPage readXmlPage(const std::string& text, PageSyntax syntax = PageSyntax::Html);

}  // namespace epub
