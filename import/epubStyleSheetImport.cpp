// Brings a page's style sheets into the book, with every file they reach.
#include "import/epubStyleSheetImport.h"

#include <type_traits>
#include <xercesc/dom/DOMElement.hpp>

#include "book/epubResource.h"
#include "book/epubResourcesFolder.h"
#include "core/FileKinds.h"
#include "core/epubExceptions.h"
#include "import/epubHtmlResourceImport.h"
#include "markup/css/CssRuleFilter.h"
#include "markup/xml/DocumentElements.h"
#include "platform/FileDescriptor.h"
#include "platform/FileIdentity.h"
#include "platform/LocalReference.h"
#include "platform/PathParts.h"
#include "platform/RelativeUrl.h"
#include "platform/ReplaceFile.h"
#include "platform/Strings.h"

namespace epubImport {

static_assert(std::is_same<XMLCh, char16_t>::value, "wide strings are handed to Xerces as they are");

namespace {

using epub::CssRewrite;

bool mentionsUrl(const std::u16string& text) {
    return platform::asciiLower(text).find(u"url(") != std::u16string::npos;
}

// The reference to a resource from a file one folder below the content folder (a page in the
// text folder, a style sheet in the styles folder).
std::u16string referenceTo(const epub::epubResource& resource) {
    return u"../" + platform::relativeUrl(resource.relativePath());
}

void writeBytes(const std::u16string& path, const std::string& bytes) {
    const bool written = platform::replaceFile(platform::toUtf8(path), [&bytes](int fd) {
        return platform::writeAll(fd, bytes.data(), bytes.size());
    });
    if (!written) throw epub::epubCantWriteFile(path);
}

}  // namespace

epubStyleSheetImport::epubStyleSheetImport(epub::epubResourcesFolder& folder, ReportUnreadable report)
    : folder_(folder), report_(std::move(report)) {}

void epubStyleSheetImport::importPageStyles(xercesc::DOMDocument& document,
                                            const std::u16string& pagePath) {
    const std::u16string folder = platform::folderOf(platform::resolvedPath(pagePath));
    for (xercesc::DOMElement* element : epub::elementsBelow(&document)) {
        const std::u16string name = epub::localNameOf(*element);
        if (name == u"link" && epub::linksStyleSheet(*element)) {
            const platform::LocalReference target =
                platform::resolveLocalReference(element->getAttribute(u"href"), folder);
            std::shared_ptr<epub::epubResource> sheet;
            if (target.kind == platform::LocalReference::Kind::File) {
                sheet = styleSheet(target.path);
                if (!sheet) report_(target.path.empty() ? std::u16string(element->getAttribute(u"href")) : target.path);
            }
            // A book may not load a style sheet from the net, and the page itself is none.
            if (!sheet) {
                element->getParentNode()->removeChild(element)->release();
                continue;
            }
            element->setAttribute(u"href", referenceTo(*sheet).c_str());
        } else if (name == u"style") {
            const XMLCh* content = element->getTextContent();
            const std::u16string text = content ? content : u"";
            if (!mentionsUrl(text) && text.find(u'@') == std::u16string::npos) continue;
            const std::string css = platform::toUtf8(text);
            const std::string rewritten = epub::dropRulesWithDigitNames(rewriteStyle(css, folder));
            if (rewritten != css) element->setTextContent(platform::fromUtf8(rewritten).c_str());
        }
        if (element->hasAttribute(u"style")) {
            const std::u16string text = element->getAttribute(u"style");
            if (!mentionsUrl(text)) continue;
            const std::string css = platform::toUtf8(text);
            const std::string rewritten = rewriteStyle(css, folder);
            if (rewritten != css) element->setAttribute(u"style", platform::fromUtf8(rewritten).c_str());
        }
    }
    finishStyleSheets();
}

std::string epubStyleSheetImport::rewriteStyle(const std::string& css, const std::u16string& folder) {
    return epub::rewriteCssReferences(css, [this, &folder](const std::string& url, bool isImport) {
        return answer(url, isImport, folder);
    });
}

CssRewrite epubStyleSheetImport::answer(const std::string& url, bool isImport,
                                        const std::u16string& folder) {
    const platform::LocalReference target =
        platform::resolveLocalReference(platform::fromUtf8(url), folder);
    if (target.kind != platform::LocalReference::Kind::File) return {};
    const epub::FileKind kind = epub::fileKindOf(target.path);
    std::shared_ptr<epub::epubResource> resource;
    if (isImport || kind == epub::FileKind::Style)
        resource = styleSheet(target.path);
    else if (kind == epub::FileKind::Image || kind == epub::FileKind::Font)
        resource = plainFile(target.path);
    else
        return {CssRewrite::Action::Drop, {}};  // a file of a kind the book cannot list
    if (!resource) {
        report_(target.path.empty() ? platform::fromUtf8(url) : target.path);
        return {CssRewrite::Action::Drop, {}};
    }
    std::u16string reference = referenceTo(*resource);
    if (target.hasFragment) reference += u"#" + target.fragment;
    return {CssRewrite::Action::Replace, platform::toUtf8(reference)};
}

std::shared_ptr<epub::epubResource> epubStyleSheetImport::styleSheet(const std::u16string& path) {
    if (epub::fileKindOf(path) != epub::FileKind::Style) return nullptr;
    if (auto existing = folder_.sources().resourceFor(path)) return existing;
    std::string text;
    try {
        text = epubHtmlResourceImport::readFileBytes(path);
    } catch (const epub::epubCantReadFile&) {
        return nullptr;
    }
    std::shared_ptr<epub::epubResource> resource = plainFile(path);
    if (resource) pending_.push_back({resource, std::move(text), platform::folderOf(path)});
    return resource;
}

std::shared_ptr<epub::epubResource> epubStyleSheetImport::plainFile(const std::u16string& path) {
    if (!platform::regularFileIdentity(path)) return nullptr;
    try {
        return folder_.addResource(path);
    } catch (const epub::epubRuntimeException&) {
        // Gone since it was looked at, or not copied: the reference goes like any unreadable one.
        return nullptr;
    }
}

void epubStyleSheetImport::finishStyleSheets() {
    while (!pending_.empty()) {
        PendingSheet sheet = std::move(pending_.front());
        pending_.pop_front();
        const std::string rewritten = epub::dropRulesWithDigitNames(rewriteStyle(sheet.text, sheet.folder));
        if (rewritten != sheet.text) writeBytes(sheet.resource->fullPath(), rewritten);
    }
}

}  // namespace epubImport
