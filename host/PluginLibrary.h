#pragma once
// The plug-in as a loaded shared library, unloaded when the holder goes.
#include <string>

struct lua_State;

class PluginLibrary {
public:
    using Entry = int (*)(lua_State*);

    explicit PluginLibrary(const std::string& path);
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    bool loaded() const { return handle_ != nullptr; }
    // Why loading failed.
    const std::string& error() const { return error_; }
    // The plug-in's register_in_engine, or null when it has none.
    Entry entry() const;

private:
    void* handle_;
    std::string error_;
};
