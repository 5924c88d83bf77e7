// The process-wide interruption check.
#include "platform/Interruption.h"

#include <atomic>

namespace platform {

namespace {

// One atomic pointer is shared by all threads; null answers no.
std::atomic<InterruptionCheck> installed{nullptr};

}  // namespace

void setInterruptionCheck(InterruptionCheck check) noexcept { installed.store(check); }

bool interrupted() noexcept {
    // Loaded once, so the null test and the call use the same pointer.
    const InterruptionCheck check = installed.load(std::memory_order_relaxed);
    return check != nullptr && check();
}

}  // namespace platform
