// The head of an imported page: its title and what it says of its encoding.
#include "import/PageHead.h"

#include <type_traits>
#include <vector>
#include <xercesc/dom/DOMElement.hpp>

#include "markup/text/XmlTextFilter.h"
#include "markup/xml/DocumentElements.h"
#include "markup/xml/XmlLibrary.h"
#include "platform/Strings.h"

namespace epubImport {

// Two separate edits of a parsed page's DOM, made in place and keeping no state between calls. One
// supplies a title where the page has none with text in it, the other brings the page's own
// statements of its encoding in line with UTF-8. A page without a head gets neither a head nor a
// title.
static_assert(std::is_same<XMLCh, char16_t>::value, "wide strings are handed to Xerces as they are");

namespace {

const char16_t kUtf8ContentType[] = u"text/html; charset=utf-8";

bool isBlank(const std::u16string& text) {
    return text.find_first_not_of(u" \t\r\n\u00A0") == std::u16string::npos;
}

}  // namespace

void PageHead::giveTitle(xercesc::DOMDocument& document, const std::u16string& title) {
    // The blank test comes after the filter, so a title that holds only dropped characters counts
    // as no title and changes nothing.
    std::string kept = platform::toUtf8(title);
    epub::dropNonXmlCharacters(kept);
    const std::u16string text = platform::fromUtf8(kept);
    if (isBlank(text)) return;
    xercesc::DOMElement* element = epub::firstElement(&document, u"title");
    if (!element) {
        xercesc::DOMElement* head = epub::firstElement(&document, u"head");
        if (!head) return;
        element = document.createElementNS(epub::kXhtmlNamespace, u"title");
        // For an empty head getFirstChild is null, and insertBefore then appends.
        head->insertBefore(element, head->getFirstChild());
    }
    // An element created above is empty and always passes this test; a title of just spaces or
    // no-break spaces is replaced too.
    if (isBlank(epub::fromXml(element->getTextContent()))) element->setTextContent(text.c_str());
}

void PageHead::declareUtf8(xercesc::DOMDocument& document) {
    // Collected first and removed after the loop, so that the tree keeps its elements while it is
    // walked.
    std::vector<xercesc::DOMElement*> declarations;
    for (xercesc::DOMElement* meta : epub::elementsNamed(&document, u"meta")) {
        const std::u16string equiv = platform::asciiLower(epub::fromXml(meta->getAttribute(u"http-equiv")));
        if (equiv == u"content-type")
            meta->setAttribute(u"content", kUtf8ContentType);
        else if (meta->hasAttribute(u"charset"))
            declarations.push_back(meta);
    }
    // XHTML 1.1 has no charset attribute; the XML declaration says it.
    for (xercesc::DOMElement* meta : declarations) meta->getParentNode()->removeChild(meta);
}

}  // namespace epubImport
