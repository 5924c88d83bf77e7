// The MathML of a page as the book's version of EPUB carries it.
#include "markup/xhtml/MathFallback.h"

#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMText.hpp>

#include <string>
#include <string_view>
#include <vector>

#include "markup/xhtml/XhtmlElementTable.h"
#include "markup/xml/DocumentElements.h"
#include "markup/xml/XmlLibrary.h"
#include "platform/Strings.h"

using namespace xercesc;

namespace epub {

namespace {

const char16_t kMathMlNamespace[] = u"http://www.w3.org/1998/Math/MathML";
const char16_t kOpsNamespace[] = u"http://www.idpf.org/2007/ops";
// The text of the formula's tokens, without its annotations.
void appendTokenText(const DOMNode& node, std::u16string& out) {
    for (const DOMNode* child = node.getFirstChild(); child; child = child->getNextSibling()) {
        if (child->getNodeType() == DOMNode::TEXT_NODE || child->getNodeType() == DOMNode::CDATA_SECTION_NODE) {
            out += child->getNodeValue();
        } else if (child->getNodeType() == DOMNode::ELEMENT_NODE) {
            const std::u16string_view name(child->getLocalName() ? child->getLocalName() : child->getNodeName());
            if (name == u"annotation" || name == u"annotation-xml") continue;
            out += u' ';
            appendTokenText(*child, out);
        }
    }
}

// What a reader without MathML shows for the formula.
std::u16string fallbackText(const DOMElement& math) {
    const std::u16string alternative = platform::collapsedWhiteSpace(fromXml(math.getAttribute(u"alttext")));
    if (!alternative.empty()) return alternative;
    for (DOMElement* annotation : elementsNamed(const_cast<DOMElement*>(&math), kMathMlNamespace, u"annotation")) {
        const std::u16string text = platform::collapsedWhiteSpace(fromXml(annotation->getTextContent()));
        if (!text.empty()) return text;
    }
    std::u16string text;
    appendTokenText(math, text);
    return platform::collapsedWhiteSpace(text);
}

// The element the fallback text stands in: a span where the formula stands among text, else a
// div (ops:default holds elements only, which take the formula's place when it is checked).
const char16_t* fallbackContainer(const DOMNode& parent) {
    const XhtmlElementRule* rule = isXhtml(parent) ? xhtmlElementRule(parent.getLocalName()) : nullptr;
    return !rule || rule->allows(u"span") ? u"span" : u"div";
}

void switchMath(DOMDocument& document, DOMElement& math) {
    DOMNode* parent = math.getParentNode();
    DOMElement* choice = document.createElementNS(kOpsNamespace, u"ops:switch");
    DOMElement* mathCase = document.createElementNS(kOpsNamespace, u"ops:case");
    mathCase->setAttribute(u"required-namespace", kMathMlNamespace);
    DOMElement* fallback = document.createElementNS(kOpsNamespace, u"ops:default");
    DOMElement* container = document.createElementNS(kXhtmlNamespace, fallbackContainer(*parent));
    const std::u16string text = fallbackText(math);
    if (!text.empty()) container->appendChild(document.createTextNode(text.c_str()));
    fallback->appendChild(container);
    parent->insertBefore(choice, &math);
    mathCase->appendChild(parent->removeChild(&math));
    choice->appendChild(mathCase);
    choice->appendChild(fallback);
}

}  // namespace

void carryMath(DOMDocument& document, EpubVersion version) {
    switch (version) {
        case EpubVersion::Epub3: return;
        case EpubVersion::Epub2: break;
    }
    std::vector<DOMElement*> formulas;
    for (DOMElement* math : elementsNamed(&document, kMathMlNamespace, u"math")) {
        // Only the outermost formula, and once: a formula inside another goes with it.
        bool inner = false;
        for (const DOMNode* up = math->getParentNode(); up && !inner; up = up->getParentNode())
            inner = inNamespace(*up, kMathMlNamespace) || inNamespace(*up, kOpsNamespace);
        if (!inner) formulas.push_back(math);
    }
    for (DOMElement* math : formulas) switchMath(document, *math);
}

}  // namespace epub
