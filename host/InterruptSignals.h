#pragma once
// The signals by which a user interrupts epubhost. The handler only records the signal (for
// the plug-in through the host library, see HostServices.h) and tells the listener, both safe
// in a signal handler; the work in progress notices at its next check and unwinds, removing
// what it made, and the host then exits with 128 + the signal number.
class InterruptSignals {
public:
    // Called from the signal handler: it may only do what is safe there.
    using Listener = void (*)() noexcept;

    static constexpr int kInterruptedBase = 128;

    // Handles SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGPIPE until destroyed, except those the process was
    // started with ignored. Blocking system calls are not restarted, so a script waiting for
    // input notices too.
    explicit InterruptSignals(Listener listener);
    ~InterruptSignals();
    InterruptSignals(const InterruptSignals&) = delete;
    InterruptSignals& operator=(const InterruptSignals&) = delete;

    // The first signal that came, 0 while none did.
    static int caught();
};
