#pragma once
// The question an export asks between its steps: has the host asked to stop? The caller that
// knows the host supplies the answer; an empty check never cancels.
#include <functional>

namespace epub {

// True once, when a cancellation was requested; the request is used up by answering it.
using CancelCheck = std::function<bool()>;

}  // namespace epub
