#pragma once
// A thread of the library's own that the process's signals never go to.
#include <functional>
#include <thread>

namespace platform {

// Starts `work` on a new thread that has every signal that can be blocked blocked from its first
// instruction on, so that the signals a host handles (an interrupt, a child's end, a timer) keep
// going to the host's own threads, whose system calls they are meant to interrupt. Raises
// std::system_error when no thread can be started.
std::thread startQuietThread(std::function<void()> work);

}  // namespace platform
