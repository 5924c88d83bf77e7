/*
 * Checks how headings are found in pages, recorded, given ids and nested for a table of contents.
 * Collecting walks a DOM tree and returns its heading elements; scanning runs over a book's pages
 * and makes a record for each heading, or one for the whole page where there is none. Scanning
 * also writes missing ids into the pages' documents, so it has to come before a page is saved if
 * links are to find their targets. Nesting then turns the flat records into a tree by their levels
 * alone.
 */
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <tuple>

#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNodeList.hpp>

#include "PackageTestHelpers.h"
#include "package/HtmlHeadings.h"

namespace {

using epub::HtmlHeadings::collectHeadingElements;
using epub::HtmlHeadings::scanHeadings;

std::string name(xercesc::DOMNode* node) { return epub::utf8FromXml(node->getNodeName()); }
// The DOM returns an empty string for a missing attribute, so hasAttribute is asked first to keep
// "no id" apart from an empty one.
std::string idOf(xercesc::DOMElement* element) {
    return element->hasAttribute(u"id") ? epub::utf8FromXml(element->getAttribute(u"id")) : "<none>";
}

class HtmlHeadingsTest : public packagetest::PackageTest {
protected:
    // Returns a copy of the records, but their element pointers still lead into the pages'
    // documents and are valid only while those documents exist.
    std::vector<epub::HtmlHeadings::htmlHead> scan() { return *scanHeadings(book->folder().pages(true)); }
};

// A heading inside another is listed on its own, after the outer one. The outer one's text
// includes it, which is why "inner" appears twice in the expected list.
TEST_F(HtmlHeadingsTest, CollectsLowerCaseHeadingsInDocumentOrderNestedOnesIncluded) {
    auto document = packagetest::xmlDocument(
        "<html><body><H1>upper</H1><x:h1 xmlns:x=\"urn:x\">prefixed</x:h1>"
        "<h2>outer<h1>inner</h1></h2><div><h6>deep</h6></div><h7>no</h7><h10>no</h10><hh/></body></html>");
    std::vector<std::string> found;
    for (auto* node : collectHeadingElements(document.get()))
        found.push_back(name(node) + ":" + epub::utf8FromXml(node->getTextContent()));
    EXPECT_EQ(found, (std::vector<std::string>{"h2:outerinner", "h1:inner", "h6:deep"}));
}

// The walk climbs back out of nested branches to their next siblings, and a walk started below
// the document stays inside that subtree.
TEST_F(HtmlHeadingsTest, WalksOutOfNestingAndStaysInsideItsSubtree) {
    // The first div holds h2 and h3 and ends in a chain of empty divs, so the walk must climb
    // several levels at once to reach h4.
    auto document = packagetest::xmlDocument(
        "<html><body><h1>a</h1><div><div><div><h2>b</h2></div><p/></div><h3>c</h3>"
        "<div><div><div/></div></div></div><h4>d</h4><div><div><h5>e</h5></div></div><h6/></body></html>");
    const auto names = [](const std::vector<xercesc::DOMNode*>& nodes) {
        std::string joined;
        for (auto* node : nodes) joined += name(node) + " ";
        return joined;
    };
    EXPECT_EQ(names(collectHeadingElements(document.get())), "h1 h2 h3 h4 h5 h6 ");
    // Started at that first div, the walk ends in the empty chain and must stop there: climbing
    // past its starting node would add h4 and those after it.
    EXPECT_EQ(names(collectHeadingElements(document->getElementsByTagName(u"div")->item(0))), "h2 h3 ");
    xercesc::DOMNode* h6 = document->getElementsByTagName(u"h6")->item(0);
    // The starting node itself counts, even when it has no children to descend into.
    EXPECT_EQ(names(collectHeadingElements(h6)), "h6 ");
}

// Links lead to headings by their ids: a heading keeps the id it has, and one without gets a
// numbered id that its page does not use yet.
TEST_F(HtmlHeadingsTest, KeepsHeadingIdsAndNumbersTheOthersAcrossPages) {
    // Numbers advance with every heading, also one that keeps its id. "One" uses up 1; "Short"
    // would get 2, but a paragraph has that id, so it takes 3 and the next heading 4. On the
    // second page "Four" uses up 5 and "Five" gets 6.
    auto first = packagetest::addPage(*book,
                                      "<h1 id=\"top\">One</h1><p id=\"chapter_Id_2\">x</p>"
                                      "<h2 title=\"Short\">A much longer heading</h2>"
                                      "<h3> Three <b>bold</b>\n end</h3>");
    book->addPage();  // no document: no record, no number
    auto second = packagetest::addPage(*book, "<h1 id=\"old\" title=\"\">Four</h1><h2>Five</h2>", "Ignored");

    auto records = scan();
    // Stops the test on a wrong count, as the loop below indexes the expected records by the same
    // position.
    ASSERT_EQ(records.size(), 5u);
    struct Expected {
        std::shared_ptr<epub::epubHtmlResource> page;
        std::u16string text;
        std::string id;
    };
    // A title attribute wins over the heading's text, even an empty one, which leaves "Four" with
    // an empty label. Text taken from the content keeps its spaces and line breaks.
    const Expected expected[] = {
        {first, u"One", "top"},
        {first, u"Short", "chapter_Id_3"},
        {first, u" Three bold\n end", "chapter_Id_4"},
        {second, u"", "old"},
        {second, u"Five", "chapter_Id_6"},
    };
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].resource, expected[i].page) << i;
        EXPECT_EQ(records[i].text, expected[i].text) << i;
        ASSERT_NE(records[i].element, nullptr) << i;
        EXPECT_EQ(idOf(records[i].element), expected[i].id) << i;
        EXPECT_FALSE(records[i].wholePage) << i;
        EXPECT_TRUE(records[i].children.empty()) << i;
    }

    // A second scan finds every heading with an id and changes none.
    const auto again = scan();
    // The ids given by the first scan now count as the headings' own, so nothing is renumbered.
    for (size_t i = 0; i < again.size(); ++i) EXPECT_EQ(idOf(again[i].element), expected[i].id) << i;
}

// The label is the page's title with its references resolved, or "Page" if the title is empty or
// not given. The last page shows that an upper-case H1 does not count as a heading.
TEST_F(HtmlHeadingsTest, PagesWithoutHeadingsGiveWholePageRecords) {
    packagetest::addPage(*book, "<p>a</p>", "Intro");
    packagetest::addPage(*book, "<p>b</p>");
    packagetest::addPage(*book, "<p>c</p>", "");
    packagetest::addPage(*book, "<H1>d</H1>", "A &amp; B");

    auto records = scan();
    std::vector<std::u16string> texts;
    for (const auto& record : records) {
        texts.push_back(record.text);
        EXPECT_TRUE(record.wholePage);
        EXPECT_EQ(record.element, nullptr);
    }
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"Intro", u"Page", u"Page", u"A & B"}));
}

// The whole-page record needs a document: without one a page is passed over instead of being
// listed as "Page".
TEST_F(HtmlHeadingsTest, PagesWithoutDocumentsGiveNoRecords) {
    book->addPage();
    book->addPage();
    EXPECT_TRUE(scan().empty());
}

TEST_F(HtmlHeadingsTest, SavedPageCarriesTheHeadingIds) {
    auto page = book->addPage();
    page->setDocument(epub::parseXhtml("<html><head><title>T</title></head><body><h1>One</h1><h2>Two</h2></body></html>"));
    // The records are dropped on purpose; what matters is that scanning has put the ids into the
    // document that is saved next.
    scan();
    // A save without a result becomes an empty string, so the checks below fail with a message
    // instead of an exception.
    const std::string saved = page->savedBytes().value_or("");
    EXPECT_NE(saved.find("id=\"chapter_Id_1\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("id=\"chapter_Id_2\""), std::string::npos) << saved;
}

// Named references must reach the heading's label, as the cleaning leaves them in the page, and
// the saved page carries the heading's id.
TEST_F(HtmlHeadingsTest, NamedReferencesReachTheHeadingLabel) {
    auto page = book->addPage();
    // The unknown &foo; and the bare ampersand in the paragraph must not keep the heading from
    // being read.
    page->setDocument(epub::parseXhtml("<html><head><title>Caf&eacute;</title></head><body>"
                                       "<h1>Caf&eacute; &copy; a&nbsp;b &euro;</h1><p>&foo; AT&T</p></body></html>"));
    const auto headings = scan();
    ASSERT_EQ(headings.size(), 1u);
    // The literal is split before "b" because a hex escape takes in every hex digit that follows,
    // and b is one.
    EXPECT_EQ(platform::toUtf8(headings.front().text), "Caf\xC3\xA9 \xC2\xA9 a\xC2\xA0" "b \xE2\x82\xAC");
    const std::string saved = page->savedBytes().value_or("");
    EXPECT_NE(saved.find("id=\"chapter_Id_1\""), std::string::npos) << saved;
}

// The tree a table of contents lists, by heading level: a heading holds the deeper ones after it
// up to the next of its level or above, skipped levels and all; a page without headings stands
// at the top. Written as "label[children]".
TEST(NestHeadings, NestsByLevelAndSkipsMissingLevels) {
    // The inner function calls itself, so it is a std::function captured by reference; a lambda
    // held in auto could not name itself in its own body.
    const auto tree = [](const std::vector<epub::HtmlHeadings::htmlHead>& heads) {
        std::function<std::string(const std::vector<epub::HtmlHeadings::htmlHead>&)> text =
            [&](const std::vector<epub::HtmlHeadings::htmlHead>& level) {
                std::string out;
                for (const auto& head : level) {
                    if (!out.empty()) out += " ";
                    out += platform::toUtf8(head.text);
                    if (!head.children.empty()) out += "[" + text(head.children) + "]";
                }
                return out;
            };
        return text(heads);
    };
    // Each record: its label and level; level 0 is a page without headings.
    const std::tuple<const char*, std::string, unsigned> cases[] = {
        {"a1 b2 c3 d2 e1", "a[b[c] d] e", 3},
        {"a1 b3 c2", "a[b c]", 2},
        {"a2 b1 c2", "a b[c]", 2},
        {"a3 b2 c1", "a b c", 1},
        {"a1 b6 c6 d1", "a[b c] d", 2},
        {"a1 b2 p0 c2", "a[b] p c", 2},
        {"p0 q0 a1", "p q a", 1},
        {"", "", 0},
    };
    // In "a1 b2 c3 d2 e1", d2 closes c and b but stays under a, and e1 closes a. Depth counts the
    // nesting and not the heading numbers: "a1 b6 c6 d1" is 2 deep. A level 0 record closes all
    // open headings, so in "a1 b2 p0 c2" the c stands at the top rather than under a.
    for (const auto& [records, expected, depth] : cases) {
        std::vector<epub::HtmlHeadings::htmlHead> flat;
        std::istringstream words(records);
        // Each word is one letter for the label and one digit for the level; an empty string gives
        // no records, so the tree is empty and its depth 0.
        for (std::string word; words >> word;) {
            epub::HtmlHeadings::htmlHead head;
            head.text = platform::fromUtf8(word.substr(0, 1));
            head.level = static_cast<unsigned>(word[1] - '0');
            head.wholePage = head.level == 0;
            flat.push_back(head);
        }
        const auto nested = epub::HtmlHeadings::nestHeadings(flat);
        EXPECT_EQ(tree(nested), expected) << records;
        EXPECT_EQ(epub::HtmlHeadings::headingDepth(nested), depth) << records;
    }
}

// The levels come in document order, unsorted, and the page without headings gives 0, the value
// that nesting takes as top level.
TEST_F(HtmlHeadingsTest, RecordsKeepTheLevelOfTheirHeading) {
    packagetest::addPage(*book, "<h3>c</h3><h1>a</h1><h6>f</h6>");
    packagetest::addPage(*book, "<p/>");
    std::vector<unsigned> levels;
    for (const auto& record : scan()) levels.push_back(record.level);
    EXPECT_EQ(levels, (std::vector<unsigned>{3, 1, 6, 0}));
}

}  // namespace
