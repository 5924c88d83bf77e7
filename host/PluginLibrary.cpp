// Loading the plug-in library.
#include "host/PluginLibrary.h"

#include <dlfcn.h>

// RTLD_NOW resolves all undefined symbols here, so a missing function fails the load rather than a
// later call; RTLD_LOCAL hides the plug-in's symbols from libraries loaded afterwards.
PluginLibrary::PluginLibrary(const std::string& path) : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    if (!handle_) {
        const char* why = dlerror();
        error_ = why ? why : "unknown error";
    }
}

PluginLibrary::~PluginLibrary() {
    if (handle_) dlclose(handle_);
}

PluginLibrary::Entry PluginLibrary::entry() const {
    return handle_ ? reinterpret_cast<Entry>(dlsym(handle_, "register_in_engine")) : nullptr;
}
