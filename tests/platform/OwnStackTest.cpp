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

}  // namespace
