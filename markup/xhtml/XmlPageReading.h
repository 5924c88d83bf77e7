#pragma once
// Reading a page that is well-formed XML in the XHTML namespace as XML: the HTML cleaning knows
// no namespace prefixes and reads "<div/>" as an unclosed division, and lost such pages' content.
#include <string>

namespace epub {

// How a browser reads a page's file: as HTML (an .html file, whatever its markup) or as XML
// (an .xhtml file).
enum class PageSyntax { Html, Xml };

// The page (UTF-8) written again as plain XHTML markup: XHTML elements and attributes without
// prefix, other namespaces declared where they are used, entity references as characters, no
// document type or processing instructions, every element closed as HTML reads it. A page read
// as XML keeps the line break that starts a pre (HTML's reading, which follows, drops one).
// Empty when the text is no well-formed XML or its root element is not in the XHTML namespace.
std::string rewrittenXmlPage(const std::string& text, PageSyntax syntax = PageSyntax::Html);

}  // namespace epub
