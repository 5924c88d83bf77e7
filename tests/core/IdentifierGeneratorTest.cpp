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

}  // namespace
