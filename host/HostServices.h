#pragma once
// Services the host application offers to its plug-ins: the lock on its Lua state and its
// shared logger. libepubhost.so stands in for the host's own library.
#include <log4cplus/logger.h>

#define EPUB_HOST_API __attribute__((visibility("default")))

extern "C" {
// Process-wide and recursive, so a CallBack that calls back into the plug-in cannot deadlock.
EPUB_HOST_API void lock_for_Lua();
EPUB_HOST_API void lock_for_Lua_release();
}

// The host's shared logger, by value.
EPUB_HOST_API log4cplus::Logger CommonLogger();
