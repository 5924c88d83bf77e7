#pragma once
// This process's cancellation event, from start-up to exit, whichever way the process ends:
// normally, through os.exit, or by an interrupt.
#include <sys/types.h>

class OwnCancelEvent {
public:
    // Makes the event fresh and exclusively, after removing a stale one of this user. When
    // another user's event has the name, or none can be made, says so once on standard error
    // and in the log, and the host runs without one.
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
