// The process's file-mode creation mask, from /proc/self/status.
#include "platform/ProcessUmask.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace platform {

namespace {

// Scans the kernel's status text for the mask and falls back to this value when no line yields
// one.
constexpr mode_t kUsualUmask = 022;

}  // namespace

mode_t processUmask() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.compare(0, 6, "Umask:") == 0) {
            char* end = nullptr;
            const unsigned long mask = std::strtoul(line.c_str() + 6, &end, 8);
            // An end still at the start means no octal digit was read.
            if (end != line.c_str() + 6 && mask <= 0777) return static_cast<mode_t>(mask);
        }
    return kUsualUmask;
}

}  // namespace platform
