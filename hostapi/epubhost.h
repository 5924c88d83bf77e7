#pragma once
// What a host application does for the ePub plug-in, callable from C and any language that calls C.

#include <stddef.h>
#include <sys/types.h>

#define EPUB_HOST_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

// --- The script lock ------------------------------------------------------------------------
// Process-wide and recursive. The plug-in holds it around each result callback it runs in a Lua
// state; a host that enters one Lua state from more than one thread holds it around each entry.
EPUB_HOST_API void lock_for_Lua(void);
EPUB_HOST_API void lock_for_Lua_release(void);

// --- The cancellation event of a process ----------------------------------------------------
// A POSIX named semaphore "/Local\PIXMERGE_CANCELED_EVENT_<pid>" (the file
// /dev/shm/sem.Local\PIXMERGE_CANCELED_EVENT_<pid>), mode 0600, made with count 0. Each
// signal adds one count; the first check of an export that finds a count takes them all and
// cancels that export. Only an event of the calling user is ever opened, signalled or removed.

typedef enum epub_cancel_event_creation {
    EPUB_CANCEL_EVENT_CREATED = 0,  // made fresh, not signalled (a stale one of this user went first)
    EPUB_CANCEL_EVENT_ASIDE = 1,    // another user's event has the name; ours was made under a name
                                    // of its own, which epub_cancel_event_name gives
    EPUB_CANCEL_EVENT_FAILED = 2    // errno tells why
} epub_cancel_event_creation;

// At start-up, for getpid(): makes the event exclusively, after removing a stale one of this
// user (left by an earlier process of the same id).
EPUB_HOST_API epub_cancel_event_creation epub_cancel_event_create(pid_t pid);
// Cancels the export that process is zipping, or else its next one. 1 when signalled, 0 when
// that process has no event of this user.
EPUB_HOST_API int epub_cancel_event_signal(pid_t pid);
// On every way out: removes the event when it is this user's.
EPUB_HOST_API void epub_cancel_event_remove(pid_t pid);
// The name this user's event of `pid` has: "Local\PIXMERGE_CANCELED_EVENT_<pid>", or, when another
// user took that name, "Local\PIXMERGE_CANCELED_EVENT_<pid>.<uid>" (should that be taken too, that
// name, "." and eight hexadecimal digits). Written into `buffer` as snprintf
// does: the length of the whole name is returned, and at most size - 1 characters and a NUL
// are written.
EPUB_HOST_API size_t epub_cancel_event_name(pid_t pid, char* buffer, size_t size);

// --- Interruption -----------------------------------------------------------------------------
// The user asked the whole process to stop: every long operation of the plug-in unwinds, removing
// what it made. Safe to call from a signal handler; the first signal number stays.
EPUB_HOST_API void request_interruption(int signal_number);
// The signal that asked the process to stop, 0 while none did. Weak: a replacement host library
// may leave it out, and the plug-in then never sees an interruption.
EPUB_HOST_API int interruption_signal(void) __attribute__((weak));

// --- The shared log ---------------------------------------------------------------------------
// log4cplus's level numbers, which the records carry.
enum {
    EPUB_LOG_TRACE = 0,
    EPUB_LOG_DEBUG = 10000,
    EPUB_LOG_INFO = 20000,
    EPUB_LOG_WARN = 30000,
    EPUB_LOG_ERROR = 40000,
    EPUB_LOG_FATAL = 50000,
    EPUB_LOG_OFF = 60000
};

// Sends every record of the shared log to `fd` (standard error until then), each with one write,
// as "2024-01-31 12:00:00 ERROR ePubHost [OutputStuff:62] - Error:...". With `owned` non-zero
// the descriptor is closed when another destination replaces it. 0, or -1 with errno (EBADF).
EPUB_HOST_API int epub_host_log_to_fd(int fd, int owned);
// Records below `level` are not written; DEBUG until changed.
EPUB_HOST_API void epub_host_set_log_level(int level);

// --- The plug-in ------------------------------------------------------------------------------
// The plug-in installed with this library (lib/<multiarch>/epubplugin/libepubplugin.so beside
// it; in the build tree, libepubplugin.so in the same folder), for dlopen; NULL when it is not
// there.
EPUB_HOST_API const char* epub_plugin_path(void);

#ifdef __cplusplus
}
#endif
