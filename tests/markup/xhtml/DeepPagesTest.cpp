// Deeply nested pages cleaned and parsed: no deeper than the nesting limit, with all their text.
#include <gtest/gtest.h>

#include <xercesc/dom/DOM.hpp>

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "markup/html/MarkupCleaning.h"
#include "markup/html/MarkupLimits.h"
#include "markup/xhtml/XhtmlParsing.h"
#include "markup/xml/XmlLibrary.h"

using namespace xercesc;

namespace {

// The depth of the deepest element under node, node counting as 1.
std::size_t depthOf(const DOMNode* node) {
    std::size_t deepest = 0;
    // A list of nodes still to visit takes the place of recursion, so a very deep tree cannot
    // exhaust the call stack.
    std::vector<std::pair<const DOMNode*, std::size_t>> pending{{node, 1}};
    while (!pending.empty()) {
        // This copies the pair. A reference would dangle once pop_back has removed the entry.
        const auto [current, depth] = pending.back();
        pending.pop_back();
        // Text nodes are queued like elements but dropped here, so the text in the deepest element
        // adds no level.
        if (current->getNodeType() != DOMNode::ELEMENT_NODE) continue;
        deepest = std::max(deepest, depth);
        for (const DOMNode* child = current->getFirstChild(); child; child = child->getNextSibling())
            pending.emplace_back(child, depth + 1);
    }
    return deepest;
}

TEST(NestingLimit, DeeplyNestedPagesAreCleanedToTheDepthBrowsersShowWithAllTheirText) {
    // One level may open several elements: the table shape opens three, so 3000 levels make 9000
    // nested elements.
    struct Shape {
        const char* open;
        const char* close;
    };
    const Shape shapes[] = {
        {"<blockquote>", "</blockquote>"}, {"<div>", "</div>"}, {"<p><span>", "</span></p>"},
        {"<ul><li>", "</li></ul>"}, {"<table><tr><td>", "</td></tr></table>"},
    };
    const int levels = 3000;
    for (const auto& shape : shapes) {
        std::string body;
        std::string words;
        for (int i = 0; i < levels; ++i) {
            body += shape.open + ("w" + std::to_string(i) + " ");
            words += "w" + std::to_string(i) + " ";
        }
        for (int i = 0; i < levels; ++i) body += shape.close;
        const std::string markup = "<html><head><title>t</title></head><body>" + body + "</body></html>";

        const std::string cleaned = epub::cleanMarkup(markup);
        // Guards against output that grows with the square of the depth. A single space of
        // indentation per level would alone add about 4.5 million characters over 3000 levels.
        EXPECT_LT(cleaned.size(), 3 * markup.size()) << shape.open;
        epub::DocumentPtr document = epub::parseXhtml(cleaned);
        ASSERT_TRUE(document) << shape.open;
        EXPECT_LE(depthOf(document->getDocumentElement()), epub::kMaxNestingDepth) << shape.open;
        // Each level's word, in order; white space at the edges of blocks may go.
        const std::string text = epub::utf8FromXml(document->getElementsByTagName(u"body")->item(0)->getTextContent());
        // The text brought to the form of `words`: one space after each word, none in front of the
        // first.
        std::string spaced;
        for (std::size_t i = 0; i < text.size(); ++i) {
            // Where the space between two blocks was lost, a w directly after a digit starts the
            // next word: "w0w1" becomes "w0 w1".
            if (text[i] == 'w' && i > 0 && text[i - 1] >= '0' && text[i - 1] <= '9') spaced += ' ';
            if (!std::isspace(static_cast<unsigned char>(text[i]))) spaced += text[i];
            else if (!spaced.empty() && spaced.back() != ' ') spaced += ' ';
        }
        if (!spaced.empty() && spaced.back() != ' ') spaced += ' ';
        // Compared as a plain truth so that a failure reports the offset of the first difference,
        // not two texts of 16890 characters each.
        EXPECT_TRUE(spaced == words) << shape.open << ": the text differs from character "
                                     << std::mismatch(spaced.begin(), spaced.end(), words.begin(), words.end()).first - spaced.begin();
    }
}

}  // namespace
