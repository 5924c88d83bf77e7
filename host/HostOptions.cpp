// Parsing of epubhost's command line.
#include "host/HostOptions.h"

#include <log4cplus/loglevel.h>

#include <cstdlib>
#include <iostream>

namespace {

const char kUsage[] =
    "usage: epubhost [--plugin PATH] [--log-file PATH] [--log-level LEVEL] SCRIPT [ARG...]\n"
    "       epubhost --cancel PID\n"
    "  --plugin PATH      the plug-in to load (default: the one installed with the host\n"
    "                     library libepubhost.so.0)\n"
    "  --log-file PATH    append log records to PATH instead of standard error\n"
    "  --log-level LEVEL  TRACE, DEBUG, INFO, WARN, ERROR, FATAL, OFF or a number (default DEBUG)\n"
    "  --cancel PID       signal the cancellation event of the running epubhost PID and exit\n";

// Text made of digits alone is taken as the number itself, so "10000" gives level 10000; anything
// else, "-5" and empty text included, is looked up as a name. NOT_SET_LOG_LEVEL is the lookup's
// answer for an unknown name.
bool parseLevel(const std::string& text, log4cplus::LogLevel& level) {
    if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos) {
        level = std::stoi(text);
        return true;
    }
    level = log4cplus::getLogLevelManager().fromString(text);
    return level != log4cplus::NOT_SET_LOG_LEVEL;
}

}  // namespace

// Does not return: parse() relies on this and goes on without a check after each call.
void HostOptions::usageError(const std::string& problem) {
    std::cerr << "epubhost: " << problem << '\n' << kUsage;
    std::exit(kUsageError);
}

HostOptions HostOptions::parse(int argc, char** argv) {
    HostOptions options;
    int i = 1;
    // Moves the shared `i` onto the value, and the loop's own step then passes it: at i = 1,
    // "--log-file a.log" returns argv[2] and parsing resumes at 3. The value is taken as it
    // stands, even when it begins with a dash.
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
            // Steps past the "--" itself, so that a script whose name begins with a dash can
            // follow.
            ++i;
            break;
        } else if (option.size() > 1 && option[0] == '-') {
            usageError("unknown option " + option);
        } else {
            break;
        }
    }
    // Comes before the script check because the --cancel form needs no script.
    if (!options.cancelPid.empty()) return options;
    if (i >= argc) usageError("no script given");
    options.script = argv[i++];
    // Parsing stopped at the script, so later words such as "--plugin" reach it untouched; with
    // none left the list is empty.
    options.scriptArgs.assign(argv + i, argv + argc);
    return options;
}
