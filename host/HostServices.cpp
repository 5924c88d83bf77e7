/*
 * Hands callers one process-wide recursive mutex, built on first use, and one named logger; each
 * lock needs its own release.
 */
#include "host/HostServices.h"

#include <mutex>

namespace {
std::recursive_mutex& scriptLock() {
    static std::recursive_mutex lock;
    return lock;
}
}  // namespace

void lock_for_Lua() { scriptLock().lock(); }
void lock_for_Lua_release() { scriptLock().unlock(); }

log4cplus::Logger CommonLogger() { return log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("ePubHost")); }
