#pragma once

namespace epub {

// True when the host signalled this process's cancellation event; consumes the signal.
bool isCancelRequested();

}  // namespace epub
