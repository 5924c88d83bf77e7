#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/OwnStack.h"
#include "support/TestSupport.h"

namespace {

// Recursion that needs about depth * 4 KB of stack, which the compiler cannot fold away.
__attribute__((noinline)) int deepSum(int depth) {
    volatile char frame[4096];
    frame[depth % 4096] = 1;
    if (depth == 0) return 0;
    // Read after the call, so every level keeps its frame.
    return deepSum(depth - 1) + frame[depth % 4096];
}

TEST(OwnStack, RecursionDeeperThanTheCallersStackRuns) {
    // 16 MB of recursion from a thread that has 256 KB.
    int result = -1;
    testsupport::runOnSmallThread(256 * 1024, [&result] {
        platform::runOnOwnStack(32u << 20, [&result] { result = deepSum(4096); });
    });
    EXPECT_EQ(result, 4096);
}

TEST(OwnStack, ExceptionsReachTheCallerAndCallsNest) {
    EXPECT_THROW(platform::runOnOwnStack(1 << 20, [] { throw std::runtime_error("inside"); }),
                 std::runtime_error);
    int depth = 0;
    platform::runOnOwnStack(1 << 20, [&depth] {
        ++depth;
        platform::runOnOwnStack(1 << 20, [&depth] { ++depth; });
        ++depth;
    });
    EXPECT_EQ(depth, 3);
    // The thread goes on normally afterwards.
    EXPECT_EQ(deepSum(8), 8);
}

// A thread keeps its stack for its next runs: a run that needs more gets more, and a run within
// a run gets a stack of its own, so that it cannot write over the frames of the run below it.
TEST(OwnStack, KeptStacksServeLaterRunsAndNeverTwoAtOnce) {
    int small = -1, large = -1, again = -1, inner = -1;
    bool outerIntact = false;
    testsupport::runOnSmallThread(256 * 1024, [&] {
        platform::runOnOwnStack(1u << 20, [&] { small = deepSum(64); });
        platform::runOnOwnStack(32u << 20, [&] { large = deepSum(4096); });
        platform::runOnOwnStack(1u << 20, [&] { again = deepSum(64); });
        platform::runOnOwnStack(8u << 20, [&] {
            volatile char frame[64 * 1024];
            for (std::size_t i = 0; i < sizeof frame; ++i) frame[i] = static_cast<char>(i * 7);
            platform::runOnOwnStack(8u << 20, [&] { inner = deepSum(1024); });
            outerIntact = true;
            for (std::size_t i = 0; i < sizeof frame; ++i) outerIntact = outerIntact && frame[i] == static_cast<char>(i * 7);
        });
    });
    EXPECT_EQ(small, 64);
    EXPECT_EQ(large, 4096);
    EXPECT_EQ(again, 64);
    EXPECT_EQ(inner, 1024);
    EXPECT_TRUE(outerIntact);
}

}  // namespace
