// What declared entities and attribute defaults would add to a document, counted before expansion.
#include "markup/xml/ExpansionCount.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Each reference costs one plus the expanded length of its entity, so an entity with empty text
// would still cost something for each use. With "abcde", three references give 3 * (5 + 1) = 18.
TEST(ExpansionCount, CountsEveryReferenceWithWhatItExpandsTo) {
    const std::size_t limit = 1000;
    struct Case {
        const char* name;
        std::vector<std::pair<std::u16string, std::u16string>> entities;
        std::vector<std::pair<std::u16string, std::size_t>> defaults;
        std::string document;
        std::size_t expanded;
    };
    // In the row of references between entities, a holds 4 characters, so each &a; costs 5; b
    // holds 2 * 5 + 1 = 11, so &b; costs 12, and &b;&a; comes to 17. A default costs one plus its
    // length too: both of p's count at each of its two start tags, 2 * (10 + 5) = 30, while q
    // never occurs.
    const std::vector<Case> cases = {
        {"nothing declared", {}, {}, "<p>&e;&e;</p>", 0},
        {"one entity, three references: its text and one for each reference",
         {{u"e", u"abcde"}}, {}, "<p>&e;&e; <b title=\"&e;\">x</b></p>", 3 * 6},
        {"the first declaration of a name counts", {{u"e", u"ab"}, {u"e", u"abcdefgh"}}, {}, "&e;", 3},
        {"a character reference is one character", {{u"e", u"&#60;&#x3E;"}}, {}, "&e;", 3},
        {"references between entities", {{u"a", u"xxxx"}, {u"b", u"&a;&a;y"}}, {}, "&b;&a;", 1 + (2 * 5 + 1) + 5},
        {"undeclared names and bare ampersands add nothing", {{u"e", u"x"}}, {}, "&f; & &; a&b <p>", 0},
        {"comments, CDATA sections and processing instructions expand nothing", {{u"e", u"xxxxx"}}, {},
         "<!-- &e; --><![CDATA[&e;]]><?pi &e;?>&e;", 6},
        {"an entity that contains itself never ends", {{u"a", u"&b;"}, {u"b", u"x&a;"}}, {}, "&a;", limit + 1},
        {"ten levels of ten references", {
             {u"a0", u"xxxxxxxxxx"}, {u"a1", u"&a0;&a0;&a0;&a0;&a0;&a0;&a0;&a0;&a0;&a0;"},
             {u"a2", u"&a1;&a1;&a1;&a1;&a1;&a1;&a1;&a1;&a1;&a1;"}, {u"a3", u"&a2;&a2;&a2;&a2;&a2;&a2;&a2;&a2;&a2;&a2;"}},
         {}, "&a3;", limit + 1},
        {"attribute defaults, once per start tag of their element", {}, {{u"p", 9}, {u"p", 4}, {u"q", 1}},
         "<p>x</p><p/><div></div>", 2 * (10 + 5)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        epub::ExpansionCount count;
        // Declared in the order of the table, which matters because a later declaration of the
        // same name is ignored.
        for (const auto& [name, value] : k.entities) count.declareEntity(name, value);
        for (const auto& [element, length] : k.defaults) count.declareDefault(element, length);
        EXPECT_EQ(count.expandedSize(k.document, limit), k.expanded);
    }
}

TEST(ExpansionCount, StopsCountingPastTheLimit) {
    epub::ExpansionCount count;
    count.declareEntity(u"e", std::u16string(100000, u'x'));
    std::string document;
    for (int i = 0; i < 2000; ++i) document += "&e;";
    // Each reference costs 100001, so the eleventh passes 1048576. The result is then the limit
    // plus one, whatever the full size would be.
    EXPECT_EQ(count.expandedSize(document, 1 << 20), (std::size_t(1) << 20) + 1);
    // The same object counts again under a limit that 200002000 stays below, so the count that
    // stopped early must have left nothing behind.
    EXPECT_EQ(count.expandedSize(document, std::size_t(1) << 30), 2000u * 100001u);
}

}  // namespace
