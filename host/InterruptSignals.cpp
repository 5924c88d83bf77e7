// Interrupt signals of the host: recorded, never acted on inside the handler.
#include "host/InterruptSignals.h"

#include <signal.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "hostapi/HostServices.h"

namespace {

// SIGPIPE too: a script whose output goes to a reader that has gone (a pager the user quit,
// `head`) stops as if interrupted, and takes away what it made, instead of dying at its next
// print. The write that raised it fails with EPIPE.
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];

std::atomic<InterruptSignals::Listener> listener{nullptr};
struct sigaction previous[kSignalCount];

void onSignal(int signalNumber) {
    const int savedErrno = errno;
    request_interruption(signalNumber);
    if (const InterruptSignals::Listener tell = listener.load()) tell();
    errno = savedErrno;
}

}  // namespace

InterruptSignals::InterruptSignals(Listener tell) {
    listener.store(tell);
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : kSignals) sigaddset(&action.sa_mask, signalNumber);
    for (int i = 0; i < kSignalCount; ++i) {
        sigaction(kSignals[i], nullptr, &previous[i]);
        // A signal ignored from the start (nohup ignores SIGHUP) stays ignored.
        if (previous[i].sa_handler != SIG_IGN) sigaction(kSignals[i], &action, nullptr);
    }
}

InterruptSignals::~InterruptSignals() {
    for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &previous[i], nullptr);
    listener.store(nullptr);
}

int InterruptSignals::caught() { return interruption_signal ? interruption_signal() : 0; }
