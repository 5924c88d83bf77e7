// epubhost: a stand-in for the host application. It embeds Lua 5.1, loads the plug-in, lets it
// register itself and runs one Lua script.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <log4cplus/initializer.h>
#include <lua.hpp>
#include <string>

#include "host/HostOptions.h"
#include "host/InterruptSignals.h"
#include "host/LuaRunner.h"
#include "host/OwnCancelEvent.h"
#include "host/PluginLibrary.h"
#include "hostapi/HostServices.h"

namespace {

int cancelOther(const std::string& pidText) {
    char* end = nullptr;
    errno = 0;
    const long pid = std::strtol(pidText.c_str(), &end, 10);
    if (errno != 0 || end == pidText.c_str() || *end != '\0' || pid <= 0)
        HostOptions::usageError("bad process id " + pidText);
    if (epub_cancel_event_signal(static_cast<pid_t>(pid)) == 0) {
        std::cerr << "epubhost: no cancellation event for process " << pid << '\n';
        return HostOptions::kScriptFailed;
    }
    return 0;
}

void configureLogger(const HostOptions& options) {
    if (!options.logFile.empty()) {
        const int fd = ::open(options.logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
        if (fd < 0 || epub_host_log_to_fd(fd, 1) != 0) {
            std::cerr << "epubhost: cannot open log file " << options.logFile << '\n';
            std::exit(HostOptions::kUsageError);
        }
    }
    epub_host_set_log_level(options.logLevel);
}

int run(int argc, char** argv) {
    const HostOptions options = HostOptions::parse(argc, argv);
    if (!options.cancelPid.empty()) return cancelOther(options.cancelPid);

    configureLogger(options);
    // Before anything that must be taken away again exists.
    const InterruptSignals signals(LuaRunner::stopFromSignal);
    const OwnCancelEvent event;

    // By default the plug-in installed with the host library (in the build tree: beside it).
    const char* installed = epub_plugin_path();
    if (options.plugin.empty() && !installed) {
        std::cerr << "epubhost: no plug-in is installed with libepubhost.so.0; name one with --plugin\n";
        return HostOptions::kUsageError;
    }
    const std::string pluginPath = options.plugin.empty() ? installed : options.plugin;
    // Declared before the Lua state, so that the plug-in outlives the values it finalises.
    const PluginLibrary plugin(pluginPath);
    if (!plugin.loaded()) {
        std::cerr << "epubhost: cannot load plug-in " << pluginPath << ": " << plugin.error() << '\n';
        return HostOptions::kUsageError;
    }
    const PluginLibrary::Entry entry = plugin.entry();
    if (!entry) {
        std::cerr << "epubhost: " << pluginPath << " has no register_in_engine\n";
        return HostOptions::kUsageError;
    }

    LuaRunner lua(argv[0], options);
    if (!lua.state()) {
        std::cerr << "epubhost: cannot create the Lua state\n";
        return HostOptions::kUsageError;
    }
    entry(lua.state());

    std::string error;
    const bool ran = lua.run(options, error);
    // Books the script left open are finalised here; after an interrupt they are only discarded.
    lua.close();
    if (InterruptSignals::caught() != 0) return 0;
    if (!ran) {
        std::cerr << "epubhost: " << error << '\n';
        return HostOptions::kScriptFailed;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    log4cplus::Initializer logging;
    int status;
    try {
        status = run(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "epubhost: " << e.what() << '\n';
        status = HostOptions::kUsageError;
    }
    // Everything the run made is gone by now: the status says that it was interrupted.
    if (const int signalNumber = InterruptSignals::caught()) {
        // Standard error may be the pipe whose reader has gone: the line is lost then, not the status.
        std::signal(SIGPIPE, SIG_IGN);
        std::cerr << "epubhost: interrupted by " << strsignal(signalNumber) << '\n';
        return InterruptSignals::kInterruptedBase + signalNumber;
    }
    return status;
}
