#pragma once
// The process's file-mode creation mask, read without changing it.
#include <sys/types.h>

namespace platform {

// The umask, as the kernel reports it for this process; 022 when it cannot be read. Unlike
// umask(2), which sets a mask to learn the old one, this leaves other threads' files alone.
mode_t processUmask();

}  // namespace platform
