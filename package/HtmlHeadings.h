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
};

using PageList = std::vector<std::shared_ptr<epubHtmlResource>>;

// Walks the pages in order and returns one record per heading (or per page without headings).
// A heading keeps the id it has; one without gets "chapter_Id_N", N running over the whole book
// and skipping ids its page already uses.
std::shared_ptr<std::vector<htmlHead>> scanHeadings(const std::shared_ptr<PageList>& pages);

// The h1..h6 elements at and below `node`, in document order.
std::vector<xercesc::DOMNode*> collectHeadingElements(xercesc::DOMNode* node);

}  // namespace HtmlHeadings
}  // namespace epub
