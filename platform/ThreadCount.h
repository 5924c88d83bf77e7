#pragma once
// How many threads work that can be spread may use: EPUB_THREADS, else the processors at hand.
#include <optional>

namespace platform {

// The most threads EPUB_THREADS may ask for.
constexpr unsigned kMostThreads = 1024;

// The processors this process may run on (its affinity, which a container or taskset narrows),
// at least one.
unsigned processorCount();

// nullopt for an unset or empty value; the number for decimal digits alone giving 1 to
// kMostThreads; std::system_error (EINVAL) with the text in its message for anything else.
std::optional<unsigned> parseThreadCount(const char* value);

// parseThreadCount of the process environment's EPUB_THREADS, else processorCount().
unsigned threadCount();

}  // namespace platform
