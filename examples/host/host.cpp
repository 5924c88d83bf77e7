// A host application in C++: embeds Lua 5.1, loads the ePub plug-in and runs one script.
//   c++ host.cpp $(pkg-config --cflags --libs epubplugin) -o host && ./host script.lua
// Exit status 0 when the script ran to its end, 1 when it raised an error, 2 when the plug-in
// could not be loaded. The script has SignalCancel(), which cancels the export in progress (or
// the next one) as a host's cancel button would.
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <lua.hpp>
#include <stdexcept>
#include <string>

#include <hostapi/epubhost.h>

namespace {

// This process's cancellation event, from before the first export to every way out.
class CancelEvent {
public:
    CancelEvent() {
        switch (epub_cancel_event_create(pid_)) {
            case EPUB_CANCEL_EVENT_CREATED:
                break;
            case EPUB_CANCEL_EVENT_ASIDE:
                // Another user's event has the usual name: ours has a name of its own, which the
                // cancelling side finds from the process id alone.
                break;
            case EPUB_CANCEL_EVENT_FAILED:
                std::cerr << "host: no cancellation event: " << std::strerror(errno) << '\n';
                break;
        }
    }
    ~CancelEvent() { epub_cancel_event_remove(pid_); }
    CancelEvent(const CancelEvent&) = delete;
    CancelEvent& operator=(const CancelEvent&) = delete;

private:
    const pid_t pid_ = getpid();
};

// The plug-in, loaded for as long as this lives. RTLD_NOW: a missing symbol shows here, not in
// the middle of a script. RTLD_LOCAL: it takes Lua from this program and gives nothing to others.
class Plugin {
public:
    Plugin() {
        const char* path = epub_plugin_path();
        if (!path) throw std::runtime_error("the plug-in is not installed beside libepubhost");
        handle_ = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (!handle_) throw std::runtime_error(dlerror());
        registerInEngine_ = reinterpret_cast<int (*)(lua_State*)>(dlsym(handle_, "register_in_engine"));
        if (!registerInEngine_) {
            dlclose(handle_);
            throw std::runtime_error(std::string(path) + " has no register_in_engine");
        }
    }
    ~Plugin() { dlclose(handle_); }
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    void registerIn(lua_State* L) const { registerInEngine_(L); }

private:
    void* handle_;
    int (*registerInEngine_)(lua_State*);
};

// Declared after the plug-in: books the script left open are exported when the state closes,
// while the plug-in is still loaded.
class LuaState {
public:
    LuaState() : L_(luaL_newstate()) {
        if (!L_) throw std::runtime_error("cannot create a Lua state");
        luaL_openlibs(L_);
    }
    ~LuaState() { lua_close(L_); }
    LuaState(const LuaState&) = delete;
    LuaState& operator=(const LuaState&) = delete;

    lua_State* get() const { return L_; }

private:
    lua_State* L_;
};

int signalCancel(lua_State* L) {
    lua_pushboolean(L, epub_cancel_event_signal(getpid()));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " SCRIPT\n";
        return 2;
    }
    const CancelEvent event;
    try {
        const Plugin plugin;
        const LuaState lua;
        lua_register(lua.get(), "SignalCancel", signalCancel);
        plugin.registerIn(lua.get());
        if (luaL_loadfile(lua.get(), argv[1]) != 0 || lua_pcall(lua.get(), 0, 0, 0) != 0) {
            std::cerr << "host: " << lua_tostring(lua.get(), -1) << '\n';
            return 1;
        }
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "host: cannot load the plug-in: " << e.what() << '\n';
        return 2;
    }
}
