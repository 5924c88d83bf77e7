// Brings a page's style sheets into the book, with every file they reach.
#include "import/epubStyleSheetImport.h"

#include <type_traits>
#include <xercesc/dom/DOMElement.hpp>

#include "book/epubBook.h"
#include "book/epubFileResource.h"
#include "book/epubResource.h"
#include "book/epubResourcesFolder.h"
#include "core/FileKinds.h"
#include "core/epubExceptions.h"
#include "import/LeftOutReason.h"
#include "import/epubHtmlResourceImport.h"
#include "import/PageReach.h"
#include "markup/css/CssRuleFilter.h"
#include "markup/xml/DocumentElements.h"
#include "platform/FileDescriptor.h"
#include "platform/Decimal.h"
#include "platform/PathParts.h"
#include "platform/RelativeUrl.h"
#include "platform/ReplaceFile.h"
#include "platform/ResolvedReference.h"
#include "platform/Strings.h"

namespace epubImport {

static_assert(std::is_same<XMLCh, char16_t>::value, "wide strings are handed to Xerces as they are");

namespace {

using epub::CssRewrite;

// How many of a style sheet's remote references its line names; the count says how many there are.
constexpr std::size_t kShownRemoteReferences = 5;

// A url() needs its "(", however its name is spelled ("URL(", "\\75rl(").
bool mentionsUrl(const std::u16string& text) { return text.find(u'(') != std::u16string::npos; }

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

// A reference to a local file, or a local path no file can have: both are answered, never kept.
bool isLocal(const platform::ResolvedReference& target) {
    return target.kind == platform::ResolvedReference::Kind::File ||
           target.kind == platform::ResolvedReference::Kind::Unusable;
}

const char16_t* kindName(epub::FileKind kind) {
    switch (kind) {
        case epub::FileKind::Image: return u"image";
        case epub::FileKind::Font: return u"font";
        case epub::FileKind::Style: return u"style sheet";
        default: return u"file";
    }
}

}  // namespace

epubStyleSheetImport::epubStyleSheetImport(epub::epubBook& book, const std::u16string& pagePath, const PageReach& reach)
    : book_(book), folder_(book.folder()), pagePath_(pagePath), reach_(reach) {}

std::vector<std::u16string> epubStyleSheetImport::importPageStyles(xercesc::DOMDocument& document) {
    problems_.clear();
    const std::string& folder = reach_.folder();
    for (xercesc::DOMElement* element : epub::elementsBelow(&document)) {
        const std::u16string name = epub::localNameOf(*element);
        if (name == u"link" && epub::linksStyleSheet(*element)) {
            const std::string href = platform::toUtf8(element->getAttribute(u"href"));
            std::shared_ptr<epub::epubResource> sheet;
            if (isLocal(platform::resolveReference(href, folder))) {
                std::u16string why;
                sheet = styleSheet(href, folder, why);
                if (!sheet) leftOut(u"style sheet", href, why);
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
            const std::string rewritten = epub::dropRulesWithDigitNames(rewriteStyle(css, folder, StyleText::Page));
            if (rewritten != css) element->setTextContent(platform::fromUtf8(rewritten).c_str());
        }
        if (element->hasAttribute(u"style")) {
            const std::u16string text = element->getAttribute(u"style");
            if (!mentionsUrl(text)) continue;
            const std::string css = platform::toUtf8(text);
            const std::string rewritten = rewriteStyle(css, folder, StyleText::Page);
            if (rewritten != css) element->setAttribute(u"style", platform::fromUtf8(rewritten).c_str());
        }
    }
    reportRemote(u"the page's style");
    finishStyleSheets();
    return std::move(problems_);
}

std::string epubStyleSheetImport::rewriteStyle(const std::string& css, const std::string& folder, StyleText where) {
    return epub::rewriteCssReferences(css, [this, &folder, where](const std::string& url, bool isImport) {
        return answer(url, isImport, folder, where);
    });
}

CssRewrite epubStyleSheetImport::answer(const std::string& url, bool isImport, const std::string& folder,
                                        StyleText where) {
    const platform::ResolvedReference target = platform::resolveReference(url, folder);
    if (target.kind == platform::ResolvedReference::Kind::Remote) {
        // The query and the fragment name no other kind of file.
        const std::u16string path = platform::fromUtf8(target.url.substr(0, target.url.find_first_of("?#")));
        const epub::FileKind kind = isImport ? epub::FileKind::Style : epub::fileKindOf(path);
        // Only a style sheet keeps what the book may load from the net: the package lists it as
        // the sheet's. Checkers accept no declaration of it in a page's own style text (they ask
        // the page for the remote-resources property, and warn that it finds none when it has it).
        // It keeps the address the web page loaded: in the book, "//host/font.woff" would name a
        // file of the book's own place.
        if (where == StyleText::Sheet && book_.mayLoadRemote(kind)) {
            kept_.push_back({target.url, epub::mediaTypeOf(path)});
            if (target.url == url) return {};
            return {CssRewrite::Action::Replace, target.url};
        }
        remote_.push_back(url);
        return {CssRewrite::Action::Drop, {}};
    }
    // Data: URIs and places in the page itself stay as they are.
    if (!isLocal(target)) return {};
    std::u16string why;
    std::shared_ptr<epub::epubResource> resource;
    const epub::FileKind kind = epub::fileKindOf(platform::fromUtf8(target.path));
    if (target.kind == platform::ResolvedReference::Kind::Unusable) {
        reach_.file(target, why);  // says why no file has that path
    } else if (isImport || kind == epub::FileKind::Style) {
        resource = styleSheet(url, folder, why);
    } else if (kind == epub::FileKind::Image || kind == epub::FileKind::Font) {
        const std::u16string path = reach_.file(target, why);
        if (!path.empty()) resource = plainFile(path, why);
    } else {
        why = u"not a picture, font or style sheet the book knows by its extension";
    }
    if (!resource) {
        leftOut(isImport ? u"style sheet" : kindName(kind), url, why);
        return {CssRewrite::Action::Drop, {}};
    }
    std::u16string reference = referenceTo(*resource);
    if (target.hasFragment) reference += u"#" + platform::fromUtf8(target.fragment);
    return {CssRewrite::Action::Replace, platform::toUtf8(reference)};
}

std::shared_ptr<epub::epubResource> epubStyleSheetImport::styleSheet(const std::string& reference,
                                                                     const std::string& folder, std::u16string& why) {
    const std::u16string path = reach_.file(platform::resolveReference(reference, folder), why);
    if (path.empty()) return nullptr;
    if (epub::fileKindOf(path) != epub::FileKind::Style) {
        why = u"not a style sheet the book knows by its extension";
        return nullptr;
    }
    if (auto existing = folder_.sources().resourceFor(path)) return existing;
    std::string text;
    try {
        text = epubHtmlResourceImport::readFileBytes(path, epub::kStyleSheetSizeLimit);
    } catch (const epub::epubRefusedFile& e) {
        why = e.reason();
        return nullptr;
    } catch (const epub::epubCantReadFile&) {
        why = u"cannot be read";
        return nullptr;
    }
    std::shared_ptr<epub::epubResource> resource = plainFile(path, why);
    // The book copies a style sheet in as a file resource (epubResourcesFolder::addResource).
    if (resource)
        pending_.push_back({std::static_pointer_cast<epub::epubFileResource>(resource), std::move(text),
                            platform::folderOf(platform::toUtf8(path)), path});
    return resource;
}

std::shared_ptr<epub::epubResource> epubStyleSheetImport::plainFile(const std::u16string& path, std::u16string& why) {
    try {
        return folder_.addResource(path);
    } catch (const epub::epubRuntimeException&) {
        // Refused, gone since it was looked at, or not copied: the reference goes like any
        // unreadable one.
        why = leftOutReason(u"cannot be copied: ");
        return nullptr;
    }
}

void epubStyleSheetImport::leftOut(const char16_t* what, const std::string& reference, const std::u16string& why) {
    problems_.push_back(pagePath_ + u": " + what + u" \"" + platform::fromUtf8(reference) + u"\" left out: " + why);
}

void epubStyleSheetImport::finishStyleSheets() {
    while (!pending_.empty()) {
        PendingSheet sheet = std::move(pending_.front());
        pending_.pop_front();
        kept_.clear();
        const std::string answered = rewriteStyle(sheet.text, sheet.folder, StyleText::Sheet);
        const std::string rewritten = epub::dropRulesWithDigitNames(answered);
        reportRemote(u"style sheet \"" + sheet.path + u"\"");
        if (rewritten != sheet.text) writeBytes(sheet.resource->fullPath(), rewritten);
        sheet.resource->setRemoteReferences(rewritten == answered ? std::move(kept_) : keptIn(rewritten));
    }
}

std::vector<epub::RemoteReference> epubStyleSheetImport::keptIn(const std::string& css) {
    std::vector<epub::RemoteReference> left;
    if (kept_.empty()) return left;
    std::size_t next = 0;  // the first of kept_ not yet found: both are in the order of the text
    epub::rewriteCssReferences(css, [this, &left, &next](const std::string& url, bool) {
        for (std::size_t i = next; i < kept_.size(); ++i) {
            if (kept_[i].url != url) continue;
            left.push_back(std::move(kept_[i]));
            next = i + 1;
            break;
        }
        return CssRewrite{};
    });
    return left;
}

void epubStyleSheetImport::reportRemote(const std::u16string& where) {
    if (remote_.empty()) return;
    std::u16string line = pagePath_ + u": " + where + u": " + platform::wideDecimal(remote_.size()) +
                          (remote_.size() == 1 ? u" remote reference" : u" remote references") +
                          u" left out, which the book may not load from the net:";
    for (std::size_t i = 0; i < remote_.size() && i < kShownRemoteReferences; ++i)
        line += (i ? u", \"" : u" \"") + platform::fromUtf8(remote_[i]) + u"\"";
    if (remote_.size() > kShownRemoteReferences) line += u", \u2026";
    problems_.push_back(std::move(line));
    remote_.clear();
}

}  // namespace epubImport
