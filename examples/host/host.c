/* A host application in C: embeds Lua 5.1, loads the ePub plug-in and runs one script.
 *   cc host.c $(pkg-config --cflags --libs epubplugin) -o host && ./host script.lua
 * Exit status 0 when the script ran to its end, 1 when it raised an error, 2 when the plug-in
 * could not be loaded. The script has SignalCancel(), which cancels the export in progress (or
 * the next one) as a host's cancel button would. */
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

#include <hostapi/epubhost.h>

typedef int (*register_in_engine_fn)(lua_State*);

static int signal_cancel(lua_State* L) {
    lua_pushboolean(L, epub_cancel_event_signal(getpid()));
    return 1;
}

static int run_script(lua_State* L, const char* script) {
    if (luaL_loadfile(L, script) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
        fprintf(stderr, "host: %s\n", lua_tostring(L, -1));
        return 1;
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s SCRIPT\n", argv[0]);
        return 2;
    }
    /* Before any export can start: the plug-in looks for this process's event while it zips. */
    const pid_t pid = getpid();
    switch (epub_cancel_event_create(pid)) {
    case EPUB_CANCEL_EVENT_CREATED:
        break;
    case EPUB_CANCEL_EVENT_ASIDE:
        /* Another user's event has the usual name: ours has a name of its own, which the
         * cancelling side finds from the process id alone. */
        break;
    case EPUB_CANCEL_EVENT_FAILED:
        fprintf(stderr, "host: no cancellation event: %s\n", strerror(errno));
        break;
    }

    int status = 2;
    const char* path = epub_plugin_path();
    /* RTLD_NOW: a missing symbol shows here, not in the middle of a script. RTLD_LOCAL: the
     * plug-in takes Lua from this program and gives nothing to other libraries. */
    void* plugin = path ? dlopen(path, RTLD_NOW | RTLD_LOCAL) : NULL;
    register_in_engine_fn register_in_engine =
        plugin ? (register_in_engine_fn)dlsym(plugin, "register_in_engine") : NULL;
    lua_State* L = register_in_engine ? luaL_newstate() : NULL;
    if (L) {
        luaL_openlibs(L);
        lua_register(L, "SignalCancel", signal_cancel);
        register_in_engine(L);
        status = run_script(L, argv[1]);
        /* Books the script left open are exported here, so the plug-in must still be loaded. */
        lua_close(L);
    } else {
        fprintf(stderr, "host: cannot load the plug-in %s: %s\n", path ? path : "(not installed)",
                plugin ? "no register_in_engine" : path ? dlerror() : "epub_plugin_path() is NULL");
    }
    if (plugin) dlclose(plugin);
    epub_cancel_event_remove(pid);
    return status;
}
