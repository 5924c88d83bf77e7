// Book and resource identifiers: random version-4 UUIDs, and version-5 UUIDs named by a CustomID.
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "BookTestHelpers.h"
#include "core/IdentifierGenerator.h"

namespace {

TEST(IdentifierGenerator, GivesDistinctVersion4Uuids) {
    std::set<std::u16string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::u16string id = epub::newIdentifier();
        booktest::expectIdentifierForm(id);
        EXPECT_TRUE(seen.insert(id).second) << booktest::u8(id);
    }
}

TEST(IdentifierGenerator, ThreadsDoNotRepeatEachOther) {
    std::vector<std::u16string> ids(8 * 50);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&ids, t] {
            for (int i = 0; i < 50; ++i) ids[t * 50 + i] = epub::newIdentifier();
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(std::set<std::u16string>(ids.begin(), ids.end()).size(), ids.size());
}

// Expected values from an independent RFC 4122 implementation (Python's uuid.uuid5 with the same
// namespace), so a wrong hash input (wide units, a byte-order mark, the braces form) shows.
TEST(IdentifierGenerator, NameIdentifiersAreVersion5InTheBookNamespace) {
    struct Case {
        std::u16string name;
        std::u16string expected;
    };
    const Case cases[] = {
        {u"ABC-123", u"417369e0-6dfc-54c6-b834-a6f47cf5982f"},
        {u"abc-123", u"039f105a-28ef-5d74-ab7c-deffa5f3bb53"},
        {u"", u"21dc6c06-8d96-5a81-a5d6-78261bf47505"},
        {u"urn:isbn:978-3-16-148410-0", u"0c34c3a3-3e02-5b57-a880-7b169be1ac50"},
        {u"\u00e9dition \u6f22\u5b57 \U0001F600", u"fff6e6a8-69c2-554a-9596-14c8b0cb5e35"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(epub::nameIdentifier(c.name), c.expected) << booktest::u8(c.name);
        EXPECT_EQ(epub::nameIdentifier(c.name), epub::nameIdentifier(c.name));
    }
    EXPECT_EQ(std::string(epub::kBookNamespace), "dc903485-06c9-4fc9-8575-a0b02f9967a2");
}

}  // namespace
