// Makes the links between the pages of a book lead to the pages as the book holds them.
#include "package/PageLinkRewriter.h"

#include <type_traits>
#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>

#include "book/epubHtmlResource.h"
#include "book/epubResourcesFolder.h"
#include "markup/xml/DocumentElements.h"
#include "package/DocumentIds.h"
#include "platform/PathParts.h"
#include "platform/RelativeUrl.h"
#include "platform/Strings.h"
#include "platform/PercentDecoding.h"
#include "platform/ResolvedReference.h"

namespace epub {

static_assert(std::is_same<XMLCh, char16_t>::value, "wide strings are handed to Xerces as they are");

namespace {

std::u16string decoded(const std::u16string& text) {
    return platform::fromUtf8(platform::percentDecoded(platform::toUtf8(text)));
}

}  // namespace

PageLinkRewriter::PageLinkRewriter(epubResourcesFolder& folder) : folder_(folder) {}

void PageLinkRewriter::rewriteAll() {
    const auto pages = folder_.pages(true);
    for (const auto& page : *pages) rewritePage(page);
}

void PageLinkRewriter::rewritePage(const std::shared_ptr<epubHtmlResource>& page) {
    xercesc::DOMDocument* document = page->document();
    const std::u16string source = folder_.sources().sourceOf(*page);
    // A page not imported from a file has no folder its links could be relative to.
    if (!document || source.empty() || !folder_.sources().firstLinkRewrite(*page)) return;
    const std::string folder = platform::folderOf(platform::toUtf8(source));
    for (xercesc::DOMElement* element : elementsBelow(document)) {
        const std::u16string name = localNameOf(*element);
        if (name != u"a" && name != u"area" && name != u"link") continue;
        // Style-sheet links were made to lead to the book's copies when the page was imported.
        if (!element->hasAttribute(u"href") || linksStyleSheet(*element)) continue;
        using Kind = platform::ResolvedReference::Kind;
        const platform::ResolvedReference target =
            platform::resolveReference(platform::toUtf8(element->getAttribute(u"href")), folder);
        const std::u16string fragment = platform::fromUtf8(target.fragment);
        if (target.kind == Kind::SameDocument) {
            // A fragment the page itself does not hold leads nowhere, in a book as on the web.
            if (!fragment.empty() && fragmentIn(page, fragment).empty()) element->removeAttribute(u"href");
            continue;
        }
        if (target.kind != Kind::File && target.kind != Kind::Unusable) continue;
        const std::shared_ptr<epubHtmlResource> targetPage = pageAt(platform::fromUtf8(target.path));
        if (!targetPage) {
            // A book cannot carry a link to a file it does not hold.
            element->removeAttribute(u"href");
            continue;
        }
        std::u16string href = platform::relativeUrl(targetPage->fileName());
        if (target.hasFragment) {
            const std::u16string id = fragmentIn(targetPage, fragment);
            if (!id.empty()) href += u"#" + id;
        }
        element->setAttribute(u"href", href.c_str());
    }
}

std::shared_ptr<epubHtmlResource> PageLinkRewriter::pageAt(const std::u16string& path) {
    if (path.empty()) return nullptr;
    const auto known = pagesByPath_.find(path);
    if (known != pagesByPath_.end()) return known->second;
    auto page = folder_.sources().pageFor(path);
    pagesByPath_.emplace(path, page);
    return page;
}

std::u16string PageLinkRewriter::fragmentIn(const std::shared_ptr<epubHtmlResource>& page,
                                            const std::u16string& fragment) {
    const auto& ids = idsOf(page);
    if (ids.count(fragment)) return fragment;
    const std::u16string name = decoded(fragment);
    if (ids.count(name)) return fragment;
    // An id that was no name, or that an element before it had, was renamed when the page was
    // read; the link follows it as the page's own links did.
    const RenamedIds& renamed = page->renamedIds();
    for (const std::u16string* old : {&fragment, &name}) {
        const auto found = renamed.find(*old);
        if (found != renamed.end() && ids.count(found->second)) return found->second;
    }
    return {};
}

const std::set<std::u16string>& PageLinkRewriter::idsOf(const std::shared_ptr<epubHtmlResource>& page) {
    const auto known = ids_.find(page.get());
    if (known != ids_.end()) return known->second;
    std::set<std::u16string> ids;
    if (page->document()) ids = collectIds(page->document());
    return ids_.emplace(page.get(), std::move(ids)).first->second;
}

}  // namespace epub
