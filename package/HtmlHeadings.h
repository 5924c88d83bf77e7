#pragma once
// The heading scan behind the table of contents.
#include <memory>
#include <string>
#include <vector>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNode.hpp>

namespace epub {

class epubHtmlResource;

namespace HtmlHeadings {

struct htmlHead {
    virtual ~htmlHead() = default;
    std::shared_ptr<epubHtmlResource> resource;
    xercesc::DOMElement* element = nullptr;  // not owned; none for a whole-page record
    std::vector<htmlHead> children;
    std::u16string text;
    bool wholePage = false;
    unsigned level = 0;  // 1 for h1 ... 6 for h6; 0 for a whole-page record
};

using PageList = std::vector<std::shared_ptr<epubHtmlResource>>;

// Walks the pages in order and returns one record per heading (or per page without headings).
// A heading keeps the id it has; one without gets "chapter_Id_N", N running over the whole book
// and skipping ids its page already uses.
std::shared_ptr<std::vector<htmlHead>> scanHeadings(const std::shared_ptr<PageList>& pages);

// The records of `flat` as a tree: each heading holds the headings of deeper levels that follow
// it up to the next one of its level or above, whatever levels lie between (an h3 right after
// an h1 is the h1's child, and an h2 after that its sibling). A whole-page record stands at
// the top, as the page of its own that it is, and holds nothing: the headings after it start
// at the top again, so that the tree keeps the reading order.
std::vector<htmlHead> nestHeadings(const std::vector<htmlHead>& flat);

// Where a record leads, relative to the content folder: its page, with "#" and the heading's id
// when it is a heading that has one.
std::u16string linkOf(const htmlHead& heading);

// How deep the tree of `headings` goes: 1 for a flat list, 0 for none.
unsigned headingDepth(const std::vector<htmlHead>& headings);

// The h1..h6 elements at and below `node`, in document order.
std::vector<xercesc::DOMNode*> collectHeadingElements(xercesc::DOMNode* node);

}  // namespace HtmlHeadings
}  // namespace epub
