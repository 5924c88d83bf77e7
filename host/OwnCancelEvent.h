#pragma once
// This process's cancellation event, from start-up to exit, whichever way the process ends:
// normally, through os.exit, or by an interrupt.
#include <sys/types.h>

class OwnCancelEvent {
public:
    // Makes the event fresh and exclusively, after removing a stale one of this user. When
    // another user's event has the name, the event gets a name of its own (platform/CancelEvent.h)
    // and the host says so once on standard error and in the log; when none can be made, it says
    // so and runs without one.
    OwnCancelEvent();
    ~OwnCancelEvent();
    OwnCancelEvent(const OwnCancelEvent&) = delete;
    OwnCancelEvent& operator=(const OwnCancelEvent&) = delete;

    bool exists() const { return made_; }

private:
    // Registered with atexit, for the exits that skip destructors.
    static void removeAtExit();

    bool made_ = false;
};
