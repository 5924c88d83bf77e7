// Where the plug-in installed with the host library lies: found from this library's own file,
// so that the answer holds under any prefix.
#include <dlfcn.h>
#include <unistd.h>

#include <mutex>
#include <string>

#include "hostapi/epubhost.h"

namespace {

// Relative to this library's folder: the installed layout, then the build tree's.
constexpr const char* kPlacesOfPlugin[] = {"epubplugin/libepubplugin.so", "libepubplugin.so"};

std::string locatePlugin() {
    Dl_info info;
    if (::dladdr(reinterpret_cast<void*>(&epub_plugin_path), &info) == 0 || info.dli_fname == nullptr) return {};
    const std::string self = info.dli_fname;
    const std::string folder = self.substr(0, self.rfind('/') + 1);
    for (const char* place : kPlacesOfPlugin) {
        const std::string candidate = folder + place;
        if (::access(candidate.c_str(), F_OK) == 0) return candidate;
    }
    return {};
}

}  // namespace

const char* epub_plugin_path(void) {
    static std::once_flag found;
    static std::string path;
    try {
        std::call_once(found, [] { path = locatePlugin(); });
    } catch (...) {
        return nullptr;
    }
    return path.empty() ? nullptr : path.c_str();
}
