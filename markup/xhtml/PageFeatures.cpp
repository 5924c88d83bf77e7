// What a saved page holds that the package must declare of it: MathML, inline SVG, and
// resources it loads from outside the book.
#include "markup/xhtml/PageFeatures.h"

#include <xercesc/dom/DOMElement.hpp>

#include <string>

#include "markup/css/CssReferences.h"
#include "markup/xml/DocumentElements.h"
#include "markup/xml/XmlLibrary.h"
#include "platform/ResolvedReference.h"

using namespace xercesc;

namespace epub {

namespace {

const char16_t kSvgNamespace[] = u"http://www.w3.org/2000/svg";
const char16_t kMathNamespace[] = u"http://www.w3.org/1998/Math/MathML";

// An empty reference is ruled out before it is resolved. The base "/" lets a relative one such as
// "a.png" be resolved without the page's own address.
bool isRemote(const std::string& reference) {
    return !reference.empty() &&
           platform::resolveReference(reference, "/").kind == platform::ResolvedReference::Kind::Remote;
}

// Takes a missing attribute, whether it comes as null or as an empty string, as not remote.
bool isRemote(const XMLCh* reference) { return reference && *reference && isRemote(utf8FromXml(reference)); }

// Uses the rewriter only to visit the references: each gets an empty CssRewrite, and the resulting
// text is thrown away. Once one is remote, the flag stays set and later ones are not resolved.
bool loadsRemote(const std::string& css) {
    bool remote = false;
    rewriteCssReferences(css, [&remote](const std::string& url, bool) {
        remote = remote || isRemote(url);
        return CssRewrite{};
    });
    return remote;
}

// Whether what the element itself loads is remote.
bool elementLoadsRemote(const DOMElement& element, const std::u16string& name) {
    // Checked before the namespaces part, since HTML and SVG elements alike may carry a style
    // attribute. One that loads nothing remote does not settle the matter: an img may still have a
    // remote src.
    if (element.hasAttribute(u"style") && loadsRemote(utf8FromXml(element.getAttribute(u"style")))) return true;
    if (isXhtml(element)) {
        if (name == u"img" || name == u"audio" || name == u"video" || name == u"source" || name == u"track" ||
            name == u"embed" || name == u"input")
            return isRemote(element.getAttribute(u"src"));
        if (name == u"object") return isRemote(element.getAttribute(u"data"));
        // Other links, such as rel="canonical", lead somewhere without loading it, so their href
        // does not count even when it is remote.
        if (name == u"link") return linksStyleSheet(element) && isRemote(element.getAttribute(u"href"));
        if (name == u"style") return loadsRemote(utf8FromXml(element.getTextContent()));
        return false;
    }
    if (!inNamespace(element, kSvgNamespace)) return false;
    // SVG 2 writes a plain href, older SVG xlink:href; a remote one in either is enough.
    if (name == u"image" || name == u"use" || name == u"feImage")
        return isRemote(element.getAttribute(u"href")) || isRemote(element.getAttributeNS(kXlinkNamespace, u"href"));
    if (name == u"style") return loadsRemote(utf8FromXml(element.getTextContent()));
    return false;
}

}  // namespace

PageFeatures pageFeatures(const DOMDocument& page) {
    PageFeatures features;
    // The cast is there because elementsBelow is given a document element that can be changed; the
    // loop itself only reads.
    for (const DOMElement* element : elementsBelow(const_cast<DOMDocument&>(page).getDocumentElement())) {
        const std::u16string name = localNameOf(*element);
        if (name == u"math" && inNamespace(*element, kMathNamespace)) features.mathml = true;
        if (name == u"svg" && inNamespace(*element, kSvgNamespace)) features.svg = true;
        // Skipped once something remote is found, which saves parsing the remaining styles; the
        // loop still goes on for MathML and SVG.
        if (!features.remoteResources && elementLoadsRemote(*element, name)) features.remoteResources = true;
    }
    return features;
}

}  // namespace epub
