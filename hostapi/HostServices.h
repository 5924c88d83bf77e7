#pragma once
// Services the host application offers to its plug-ins: the lock on its Lua state and its
// shared logger. libepubhost.so stands in for the host's own library.
#include <log4cplus/appender.h>
#include <log4cplus/logger.h>

#define EPUB_HOST_API __attribute__((visibility("default")))

extern "C" {
// Process-wide and recursive, so a CallBack that calls back into the plug-in cannot deadlock.
EPUB_HOST_API void lock_for_Lua();
EPUB_HOST_API void lock_for_Lua_release();

// The user asked the whole process to stop (the stand-in: SIGINT, SIGTERM, SIGHUP or SIGQUIT).
// Safe to call from a signal handler; the first signal number stays.
EPUB_HOST_API void request_interruption(int signalNumber);
// The signal that asked the process to stop, 0 while none did. Declared weak: a host whose
// library does not offer it leaves it null, and plug-ins then never see an interruption.
EPUB_HOST_API int interruption_signal() __attribute__((weak));
}

// The host's shared logger, by value. Until the host chooses otherwise it writes to standard
// error.
EPUB_HOST_API log4cplus::Logger CommonLogger();

// Makes `appender`, with the host's record layout, the only destination of the shared logger.
EPUB_HOST_API void useLogAppender(log4cplus::SharedAppenderPtr appender);
