#pragma once
// The cancellation check an export is given: the host's named event for this process.

namespace epub {

// True when the host signalled this process's cancellation event; consumes the signal.
bool isCancelRequested();

}  // namespace epub
