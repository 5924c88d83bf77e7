#pragma once
// Errors go to standard error, to the host's shared logger, and then the thread pauses.
#include <chrono>

// `detail` may be null.
void reportError(const char* message, const char* detail);

// Tests shorten the pause; the default is 500 ms.
void setErrorPause(std::chrono::milliseconds pause);
