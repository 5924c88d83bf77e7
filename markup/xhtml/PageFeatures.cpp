// What a saved page holds that the package must declare of it: MathML, inline SVG, and
// resources it loads from outside the book.
#include "markup/xhtml/PageFeatures.h"

#include <xercesc/dom/DOMElement.hpp>

#include <string>
#include <string_view>

#include "markup/css/CssReferences.h"
#include "markup/xml/DocumentElements.h"
#include "markup/xml/XmlLibrary.h"
#include "platform/ResolvedReference.h"

using namespace xercesc;

namespace epub {

namespace {

const std::u16string_view kXhtmlNamespace = u"http://www.w3.org/1999/xhtml";
const std::u16string_view kSvgNamespace = u"http://www.w3.org/2000/svg";
const std::u16string_view kMathNamespace = u"http://www.w3.org/1998/Math/MathML";
const char16_t kXlinkNamespace[] = u"http://www.w3.org/1999/xlink";

std::u16string_view namespaceOf(const DOMElement& element) {
    const XMLCh* uri = element.getNamespaceURI();
    return uri ? std::u16string_view(uri) : std::u16string_view();
}

bool isRemote(const std::string& reference) {
    return !reference.empty() &&
           platform::resolveReference(reference, "/").kind == platform::ResolvedReference::Kind::Remote;
}

bool isRemote(const XMLCh* reference) { return reference && *reference && isRemote(utf8FromXml(reference)); }

bool loadsRemote(const std::string& css) {
    bool remote = false;
    rewriteCssReferences(css, [&remote](const std::string& url, bool) {
        remote = remote || isRemote(url);
        return CssRewrite{};
    });
    return remote;
}

// Whether what the element itself loads is remote.
bool elementLoadsRemote(const DOMElement& element, std::u16string_view space, const std::u16string& name) {
    if (element.hasAttribute(u"style") && loadsRemote(utf8FromXml(element.getAttribute(u"style")))) return true;
    if (space == kXhtmlNamespace) {
        if (name == u"img" || name == u"audio" || name == u"video" || name == u"source" || name == u"track" ||
            name == u"embed" || name == u"input")
            return isRemote(element.getAttribute(u"src"));
        if (name == u"object") return isRemote(element.getAttribute(u"data"));
        if (name == u"link") return linksStyleSheet(element) && isRemote(element.getAttribute(u"href"));
        if (name == u"style") return loadsRemote(utf8FromXml(element.getTextContent()));
        return false;
    }
    if (space == kSvgNamespace && (name == u"image" || name == u"use" || name == u"feImage"))
        return isRemote(element.getAttribute(u"href")) || isRemote(element.getAttributeNS(kXlinkNamespace, u"href"));
    if (space == kSvgNamespace && name == u"style") return loadsRemote(utf8FromXml(element.getTextContent()));
    return false;
}

}  // namespace

PageFeatures pageFeatures(const DOMDocument& page) {
    PageFeatures features;
    for (const DOMElement* element : elementsBelow(const_cast<DOMDocument&>(page).getDocumentElement())) {
        const std::u16string_view space = namespaceOf(*element);
        const std::u16string name = localNameOf(*element);
        if (space == kMathNamespace && name == u"math") features.mathml = true;
        if (space == kSvgNamespace && name == u"svg") features.svg = true;
        if (!features.remoteResources && elementLoadsRemote(*element, space, name)) features.remoteResources = true;
    }
    return features;
}

}  // namespace epub
