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
    // The page is saved as UTF-8: a meta element naming the encoding it was read in goes.
    static void dropEncodingDeclarations(xercesc::DOMDocument& document);
};

}  // namespace epubImport
