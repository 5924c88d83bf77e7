// A picture page of a fixed layout: a page of the picture's own size that the picture fills.
#include "markup/xhtml/PictureLayout.h"

#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMText.hpp>

#include <string>
#include <string_view>

#include "markup/xml/DocumentElements.h"
#include "platform/Decimal.h"

using namespace xercesc;

namespace epub {

namespace {

// Where the head's elements stand in a saved page.
const char16_t kIndent[] = u"\n  ";

DOMElement* firstXhtml(DOMDocument& page, const char16_t* name) {
    return firstElement(&page, kXhtmlNamespace, name);
}

}  // namespace

void fillViewport(DOMDocument& page, unsigned width, unsigned height) {
    DOMElement* head = firstXhtml(page, u"head");
    DOMElement* img = firstXhtml(page, u"img");
    if (!head || !img) return;
    const std::u16string w = platform::wideDecimal(width), h = platform::wideDecimal(height);
    img->setAttribute(u"width", w.c_str());
    img->setAttribute(u"height", h.c_str());
    // A page saved before is its saved document, which holds its viewport and style already.
    for (DOMElement* meta = head->getFirstElementChild(); meta; meta = meta->getNextElementSibling())
        if (std::u16string_view(meta->getLocalName()) == u"meta" && std::u16string_view(meta->getAttribute(u"name")) == u"viewport")
            return;
    DOMElement* viewport = page.createElementNS(kXhtmlNamespace, u"meta");
    viewport->setAttribute(u"name", u"viewport");
    viewport->setAttribute(u"content", (u"width=" + w + u", height=" + h).c_str());
    // The page is the picture: nothing around it or what holds it, nothing beyond it.
    DOMElement* style = page.createElementNS(kXhtmlNamespace, u"style");
    style->appendChild(page.createTextNode(
        (u"html, body { width: " + w + u"px; height: " + h + u"px; overflow: hidden; }\n"
         u"html, body, body * { margin: 0; padding: 0; border: 0; }\n"
         u"img { display: block; width: " + w + u"px; height: " + h + u"px; }").c_str()));
    // Before the line break that ends the head, each on a line of its own.
    DOMNode* end = head->getLastChild();
    if (!end || end->getNodeType() != DOMNode::TEXT_NODE) end = head->appendChild(page.createTextNode(u"\n"));
    for (DOMElement* added : {viewport, style}) {
        head->insertBefore(page.createTextNode(kIndent), end);
        head->insertBefore(added, end);
    }
}

}  // namespace epub
