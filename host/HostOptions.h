#pragma once
// The command line of epubhost.
#include <log4cplus/loglevel.h>

#include <string>
#include <vector>

class HostOptions {
public:
    // Exit statuses of the program itself (a script's own come from os.exit).
    static constexpr int kScriptFailed = 1;
    static constexpr int kUsageError = 2;

    // Reads the options; prints the usage and exits on --help and on a usage error.
    static HostOptions parse(int argc, char** argv);
    // Prints the problem and the usage to standard error and exits with kUsageError.
    [[noreturn]] static void usageError(const std::string& problem);

    std::string plugin;
    std::string logFile;
    log4cplus::LogLevel logLevel = log4cplus::DEBUG_LOG_LEVEL;
    std::string cancelPid;
    std::string script;
    std::vector<std::string> scriptArgs;
};
