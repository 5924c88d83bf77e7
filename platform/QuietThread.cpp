// A thread of the library's own that the process's signals never go to.
#include "platform/QuietThread.h"

#include <pthread.h>
#include <signal.h>

#include <utility>

namespace platform {

namespace {

// Blocks every signal on the calling thread while it lives, and restores the mask after: a
// thread started meanwhile inherits the full mask.
class AllSignalsBlocked {
public:
    AllSignalsBlocked() {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &previous_);
    }
    ~AllSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    AllSignalsBlocked(const AllSignalsBlocked&) = delete;
    AllSignalsBlocked& operator=(const AllSignalsBlocked&) = delete;

private:
    sigset_t previous_;
};

}  // namespace

std::thread startQuietThread(std::function<void()> work) {
    const AllSignalsBlocked blocked;
    return std::thread(std::move(work));
}

}  // namespace platform
