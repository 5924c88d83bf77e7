#pragma once
// The cancellation check an export is given: the host's named event for this process.

namespace epub {

// True when the host signalled this process's cancellation event; consumes the signal. An
// event of that name that another user made is ignored, and reported once; the host's own then
// has a name of its own (platform/CancelEvent.h).
bool isCancelRequested();

}  // namespace epub
