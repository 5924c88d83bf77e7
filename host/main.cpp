// epubhost: a stand-in for the host application. It embeds Lua 5.1, loads the plug-in, lets it
// register itself and runs one Lua script.
#include <dlfcn.h>
#include <limits.h>
#include <semaphore.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <log4cplus/consoleappender.h>
#include <log4cplus/fileappender.h>
#include <log4cplus/initializer.h>
#include <log4cplus/loglevel.h>
#include <lua.hpp>
#include <string>
#include <vector>

#include "hostapi/HostServices.h"
#include "platform/CancelEvent.h"

namespace {

constexpr int kScriptFailed = 1;
constexpr int kUsageError = 2;

const char kUsage[] =
    "usage: epubhost [--plugin PATH] [--log-file PATH] [--log-level LEVEL] SCRIPT [ARG...]\n"
    "       epubhost --cancel PID\n"
    "  --plugin PATH      the plug-in to load (default: libepubplugin.so beside epubhost, else\n"
    "                     where the install puts it)\n"
    "  --log-file PATH    append log records to PATH instead of standard error\n"
    "  --log-level LEVEL  TRACE, DEBUG, INFO, WARN, ERROR, FATAL, OFF or a number (default DEBUG)\n"
    "  --cancel PID       signal the cancellation event of the running epubhost PID and exit\n";

struct Options {
    std::string plugin;
    std::string logFile;
    log4cplus::LogLevel logLevel = log4cplus::DEBUG_LOG_LEVEL;
    std::string cancelPid;
    std::string script;
    std::vector<std::string> scriptArgs;
};

[[noreturn]] void usageError(const std::string& problem) {
    std::cerr << "epubhost: " << problem << '\n' << kUsage;
    std::exit(kUsageError);
}

bool parseLevel(const std::string& text, log4cplus::LogLevel& level) {
    if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos) {
        level = std::stoi(text);
        return true;
    }
    level = log4cplus::getLogLevelManager().fromString(text);
    return level != log4cplus::NOT_SET_LOG_LEVEL;
}

Options parseOptions(int argc, char** argv) {
    Options options;
    int i = 1;
    auto value = [&](const std::string& option) -> std::string {
        if (i + 1 >= argc) usageError(option + " needs a value");
        return argv[++i];
    };
    for (; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--plugin") {
            options.plugin = value(option);
        } else if (option == "--log-file") {
            options.logFile = value(option);
        } else if (option == "--log-level") {
            const std::string level = value(option);
            if (!parseLevel(level, options.logLevel)) usageError("unknown log level " + level);
        } else if (option == "--cancel") {
            options.cancelPid = value(option);
        } else if (option == "--help" || option == "-h") {
            std::cout << kUsage;
            std::exit(0);
        } else if (option == "--") {
            ++i;
            break;
        } else if (option.size() > 1 && option[0] == '-') {
            usageError("unknown option " + option);
        } else {
            break;
        }
    }
    if (!options.cancelPid.empty()) return options;
    if (i >= argc) usageError("no script given");
    options.script = argv[i++];
    options.scriptArgs.assign(argv + i, argv + argc);
    return options;
}

int cancelOther(const std::string& pidText) {
    char* end = nullptr;
    errno = 0;
    const long pid = std::strtol(pidText.c_str(), &end, 10);
    if (errno != 0 || end == pidText.c_str() || *end != '\0' || pid <= 0) usageError("bad process id " + pidText);
    if (!platform::signalCancelEvent(static_cast<pid_t>(pid))) {
        std::cerr << "epubhost: no cancellation event for process " << pid << '\n';
        return kScriptFailed;
    }
    return 0;
}

std::string besideExecutable(const std::string& name) {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0) return name;
    std::string folder(path, static_cast<size_t>(length));
    return folder.substr(0, folder.rfind('/') + 1) + name;
}

// Beside epubhost in the build tree; where the install puts it, relative to bin/, otherwise.
std::string defaultPlugin() {
    const std::string beside = besideExecutable("libepubplugin.so");
#ifdef EPUB_INSTALLED_PLUGIN
    if (access(beside.c_str(), F_OK) != 0) return besideExecutable(EPUB_INSTALLED_PLUGIN);
#endif
    return beside;
}

void configureLogger(const Options& options) {
    if (options.logFile.empty()) {
        useLogAppender(log4cplus::SharedAppenderPtr(new log4cplus::ConsoleAppender(true, true)));
    } else {
        if (!std::ofstream(options.logFile, std::ios::app)) {
            std::cerr << "epubhost: cannot open log file " << options.logFile << '\n';
            std::exit(kUsageError);
        }
        useLogAppender(log4cplus::SharedAppenderPtr(new log4cplus::FileAppender(options.logFile, std::ios::app, true)));
    }
    CommonLogger().setLogLevel(options.logLevel);
}

// This process's cancellation event exists from start-up to exit, whichever way the process
// ends: normally, through os.exit, or by a terminating signal.
char semaphoreName[64];

void removeOwnEvent() { sem_unlink(semaphoreName); }

void onTerminatingSignal(int signalNumber) {
    removeOwnEvent();
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

bool createOwnEvent() {
    const pid_t pid = getpid();
    std::strncpy(semaphoreName, platform::cancelSemaphoreName(pid).c_str(), sizeof(semaphoreName) - 1);
    // A left-over event of an earlier process with this id must not cancel our first export.
    platform::removeCancelEvent(pid);
    if (!platform::createCancelEvent(pid)) return false;
    std::atexit(removeOwnEvent);
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) signal(signalNumber, onTerminatingSignal);
    return true;
}

// SignalCancel(): sets this process's cancellation event, so that the export in progress or
// the next one stops at its next check. Returns true when the event was set.
int signalCancel(lua_State* L) {
    lua_pushboolean(L, platform::signalCancelEvent(getpid()));
    return 1;
}

// os.exit as in the stock library, but the state is closed first: books still open are
// finalised (exported, their working folders and locks removed) as at the script's normal end.
// Nothing runs in the state afterwards, so closing it from inside a call is safe.
int exitClosingState(lua_State* L) {
    const int status = static_cast<int>(luaL_optinteger(L, 1, EXIT_SUCCESS));
    lua_close(L);
    std::exit(status);
}

void replaceOsExit(lua_State* L) {
    lua_getglobal(L, "os");
    if (lua_istable(L, -1)) {
        lua_pushcfunction(L, exitClosingState);
        lua_setfield(L, -2, "exit");
    }
    lua_pop(L, 1);
}

int traceback(lua_State* L) {
    if (!lua_isstring(L, 1)) return 1;
    lua_getglobal(L, "debug");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return 1;
    }
    lua_getfield(L, -1, "traceback");
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 2);
        return 1;
    }
    lua_pushvalue(L, 1);
    lua_pushinteger(L, 2);
    lua_call(L, 2, 1);
    return 1;
}

void setArgTable(lua_State* L, const char* program, const Options& options) {
    lua_createtable(L, static_cast<int>(options.scriptArgs.size()), 2);
    lua_pushstring(L, program);
    lua_rawseti(L, -2, -1);
    lua_pushstring(L, options.script.c_str());
    lua_rawseti(L, -2, 0);
    int index = 1;
    for (const std::string& value : options.scriptArgs) {
        lua_pushlstring(L, value.data(), value.size());
        lua_rawseti(L, -2, index++);
    }
    lua_setglobal(L, "arg");
}

// Loads the script and runs it with its arguments also passed as "...".
bool runScript(lua_State* L, const Options& options, std::string& error) {
    lua_pushcfunction(L, traceback);
    const int handler = lua_gettop(L);
    int status = luaL_loadfile(L, options.script.c_str());
    // Lua guarantees only a few free stack slots: more arguments than that would be written past
    // the end of the stack.
    if (status == 0 && !lua_checkstack(L, static_cast<int>(options.scriptArgs.size()))) {
        error = "too many arguments to script";
        lua_settop(L, handler - 1);
        return false;
    }
    if (status == 0) {
        for (const std::string& value : options.scriptArgs) lua_pushlstring(L, value.data(), value.size());
        status = lua_pcall(L, static_cast<int>(options.scriptArgs.size()), 0, handler);
    }
    if (status != 0) {
        const char* message = lua_tostring(L, -1);
        error = message ? message : "(error object is not a string)";
    }
    lua_settop(L, handler - 1);
    return status == 0;
}

class Plugin {
public:
    explicit Plugin(const std::string& path) : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {}
    ~Plugin() {
        if (handle_) dlclose(handle_);
    }
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;
    void* handle() const { return handle_; }

private:
    void* handle_;
};

class LuaState {
public:
    LuaState() : state_(luaL_newstate()) {}
    ~LuaState() {
        if (state_) lua_close(state_);
    }
    LuaState(const LuaState&) = delete;
    LuaState& operator=(const LuaState&) = delete;
    lua_State* get() const { return state_; }

private:
    lua_State* state_;
};

int run(int argc, char** argv) {
    const Options options = parseOptions(argc, argv);
    if (!options.cancelPid.empty()) return cancelOther(options.cancelPid);

    configureLogger(options);
    if (!createOwnEvent()) std::cerr << "epubhost: cannot create the cancellation event\n";

    const std::string pluginPath = options.plugin.empty() ? defaultPlugin() : options.plugin;
    // Declared before the Lua state, so that the plug-in outlives the values it finalises.
    Plugin plugin(pluginPath);
    if (!plugin.handle()) {
        std::cerr << "epubhost: cannot load plug-in " << pluginPath << ": " << dlerror() << '\n';
        return kUsageError;
    }
    using Entry = int (*)(lua_State*);
    const auto entry = reinterpret_cast<Entry>(dlsym(plugin.handle(), "register_in_engine"));
    if (!entry) {
        std::cerr << "epubhost: " << pluginPath << " has no register_in_engine\n";
        return kUsageError;
    }

    LuaState lua;
    lua_State* L = lua.get();
    if (!L) {
        std::cerr << "epubhost: cannot create the Lua state\n";
        return kUsageError;
    }
    luaL_openlibs(L);
    replaceOsExit(L);
    lua_register(L, "SignalCancel", signalCancel);
    setArgTable(L, argv[0], options);
    entry(L);

    std::string error;
    if (!runScript(L, options, error)) {
        std::cerr << "epubhost: " << error << '\n';
        return kScriptFailed;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    log4cplus::Initializer logging;
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "epubhost: " << e.what() << '\n';
        return kUsageError;
    }
}
