#pragma once
// Running deeply recursive library code on a stack of its own, on the calling thread.
#include <cstddef>
#include <functional>

namespace platform {

// Runs `work` on the calling thread, but on a mapped stack of its own of at least `size` bytes,
// so that recursion as deep as the input can go does not depend on how much stack the caller's
// thread has left. The memory is reserved, not committed: only the pages used cost anything. A
// thread keeps its last stack of up to 64 MB for its next runs, until it ends.
// An exception that leaves `work` is raised again on the caller's stack. When no such stack can
// be mapped, `work` runs on the caller's own stack.
void runOnOwnStack(std::size_t size, const std::function<void()>& work);

}  // namespace platform
