// How many threads work that can be spread may use: EPUB_THREADS, else the processors at hand.
#include "platform/ThreadCount.h"

#include <sched.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>
#include <thread>

namespace platform {

namespace {

const char variableName[] = "EPUB_THREADS";

[[noreturn]] void refuse(const char* value) {
    throw std::system_error(EINVAL, std::generic_category(),
                            std::string(variableName) + " is not a number of threads from 1 to " +
                                std::to_string(kMostThreads) + ": \"" + value + "\"");
}

}  // namespace

unsigned processorCount() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    // Pid 0 asks about the calling thread; a failed call or an empty set falls through to the
    // library's count.
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        return static_cast<unsigned>(CPU_COUNT(&allowed));
    const unsigned known = std::thread::hardware_concurrency();
    // hardware_concurrency() may return 0 when it cannot tell.
    return known > 0 ? known : 1;
}

std::optional<unsigned> parseThreadCount(const char* value) {
    if (!value || !*value) return std::nullopt;
    unsigned count = 0;
    for (const char* c = value; *c; ++c) {
        // Signs and blanks are refused too, so "+4" and "4 " both throw.
        if (*c < '0' || *c > '9') refuse(value);
        count = count * 10 + static_cast<unsigned>(*c - '0');
        // Checked after each digit, so count is at most 1024 before the next multiplication and
        // cannot overflow: "1025" runs 1, 10, 102, 1025 and is refused.
        if (count > kMostThreads) refuse(value);
    }
    // Catches "0" and "000"; leading zeros otherwise pass, so "008" gives 8.
    if (count == 0) refuse(value);
    return count;
}

unsigned threadCount() {
    const std::optional<unsigned> wanted = parseThreadCount(std::getenv(variableName));
    // A refused value throws instead of falling back, and the fallback is not capped at
    // kMostThreads.
    return wanted ? *wanted : processorCount();
}

}  // namespace platform
