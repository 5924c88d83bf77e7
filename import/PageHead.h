#pragma once
// The head of an imported page: its title and what it says of its encoding.
#include <string>
#include <xercesc/dom/DOMDocument.hpp>

namespace epubImport {

class PageHead {
public:
    // A page whose title holds no text takes `title` (without the characters XML cannot hold);
    // a title of its own stays.
    static void giveTitle(xercesc::DOMDocument& document, const std::u16string& title);
    // The page is saved as UTF-8: a content-type meta element says so, a meta charset element
    // (which XHTML 1.1 does not have) goes.
    static void declareUtf8(xercesc::DOMDocument& document);
};

}  // namespace epubImport
