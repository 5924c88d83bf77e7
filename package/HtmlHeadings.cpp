// The heading scan behind the table of contents.
#include "package/HtmlHeadings.h"

#include <algorithm>
#include <set>
#include <utility>
#include <xercesc/dom/DOMDocument.hpp>

#include "book/epubHtmlResource.h"
#include "markup/xml/DocumentElements.h"
#include "package/DocumentIds.h"
#include "platform/Decimal.h"
#include "platform/RelativeUrl.h"
#include "platform/Strings.h"

namespace epub {
namespace HtmlHeadings {

namespace {

// The library's text as our wide text, by way of UTF-8 (text it cannot carry gives "").
std::u16string wide(const XMLCh* text) {
    if (!text) return {};
    return platform::fromUtf8(platform::toUtf8(std::u16string(text)));
}

bool isHeadingName(const XMLCh* name) {
    return name && name[0] == u'h' && name[1] >= u'1' && name[1] <= u'6' && name[2] == 0;
}

std::u16string pageTitle(xercesc::DOMDocument* document) {
    const xercesc::DOMElement* title = firstElement(document, u"title");
    return title ? wide(title->getTextContent()) : std::u16string();
}

}  // namespace

std::vector<xercesc::DOMNode*> collectHeadingElements(xercesc::DOMNode* root) {
    std::vector<xercesc::DOMNode*> headings;
    // A pre-order walk along the sibling links. Indexing a child list walks from the first child
    // on every call, which made pages with many paragraphs quadratic; and a loop, unlike
    // recursion, does not need stack for every level of nesting.
    xercesc::DOMNode* node = root;
    while (node) {
        if (isHeadingName(node->getNodeName())) headings.push_back(node);
        if (xercesc::DOMNode* child = node->getFirstChild()) {
            node = child;
            continue;
        }
        while (node != root && !node->getNextSibling()) node = node->getParentNode();
        node = node == root ? nullptr : node->getNextSibling();
    }
    return headings;
}

std::shared_ptr<std::vector<htmlHead>> scanHeadings(const std::shared_ptr<PageList>& pages) {
    auto result = std::make_shared<std::vector<htmlHead>>();
    unsigned long number = 1;
    for (const auto& page : *pages) {
        xercesc::DOMDocument* document = page->document();
        if (!document) continue;
        auto headings = collectHeadingElements(document);
        std::set<std::u16string> ids;
        bool idsCollected = false;
        for (xercesc::DOMNode* node : headings) {
            if (node->getNodeType() != xercesc::DOMNode::ELEMENT_NODE) continue;
            auto* element = static_cast<xercesc::DOMElement*>(node);
            // Links lead to a heading by its id: one it has stays. One it lacks is made from the
            // running number, past any the page already uses.
            const XMLCh* own = element->getAttribute(u"id");
            if (!own || !*own) {
                if (!idsCollected) ids = collectIds(document);
                idsCollected = true;
                std::u16string id;
                do id = u"chapter_Id_" + platform::wideDecimal(number++);
                while (ids.count(id));
                element->setAttribute(u"id", id.c_str());
                ids.insert(id);
            } else {
                ++number;
            }
            htmlHead record;
            record.resource = page;
            record.element = element;
            record.level = static_cast<unsigned>(element->getNodeName()[1] - u'0');
            // A title attribute is the author's own label.
            record.text = wide(element->hasAttribute(u"title") ? element->getAttribute(u"title")
                                                                : element->getTextContent());
            result->push_back(std::move(record));
        }
        if (headings.empty()) {
            htmlHead record;
            record.resource = page;
            record.wholePage = true;
            record.text = pageTitle(document);
            if (record.text.empty()) record.text = u"Page";
            result->push_back(std::move(record));
        }
    }
    return result;
}

std::vector<htmlHead> nestHeadings(const std::vector<htmlHead>& flat) {
    std::vector<htmlHead> tree;
    // The open headings from the top down. A heading's list of children only grows while it is
    // the last of these, so the records above it in the path stay where they are.
    std::vector<std::pair<htmlHead*, unsigned>> path;
    for (const htmlHead& record : flat) {
        const unsigned level = record.wholePage ? 1 : record.level;
        while (!path.empty() && path.back().second >= level) path.pop_back();
        std::vector<htmlHead>& siblings = path.empty() ? tree : path.back().first->children;
        siblings.push_back(record);
        // A page without headings holds no sections: what follows it starts at the top.
        if (!record.wholePage) path.emplace_back(&siblings.back(), level);
    }
    return tree;
}

std::u16string linkOf(const htmlHead& heading) {
    std::u16string link = platform::relativeUrl(heading.resource->relativePath());
    if (heading.wholePage || !heading.element) return link;
    const XMLCh* id = heading.element->getAttribute(u"id");
    if (id && *id) {
        link += u'#';
        link += id;
    }
    return link;
}

unsigned headingDepth(const std::vector<htmlHead>& headings) {
    unsigned depth = 0;
    for (const htmlHead& heading : headings) depth = std::max(depth, 1 + headingDepth(heading.children));
    return depth;
}

}  // namespace HtmlHeadings
}  // namespace epub
