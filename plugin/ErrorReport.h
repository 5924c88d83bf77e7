#pragma once
// Errors go to standard error, to the host's shared logger, and then the thread pauses.
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

// `detail` may be null.
void reportError(const char* message, const char* detail);
// One line per message, as reportError writes them, and one pause after the last: what a single
// operation left out, however much, costs one pause. Nothing for no messages.
void reportErrors(const std::vector<std::string>& messages);

// Tests shorten the pause; the default is 500 ms.
void setErrorPause(std::chrono::milliseconds pause);
// How many pauses the process has taken, for tests.
std::size_t errorPauses();
