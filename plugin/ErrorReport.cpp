// Errors go to standard error and to the host's shared logger, and then the thread pauses.
#include "plugin/ErrorReport.h"

#include <atomic>
#include <iostream>
#include <locale>
#include <string>
#include <thread>

#include "plugin/HostLog.h"

namespace {

// Errors pause the thread that reports them for this long, unless a test shortens it.
constexpr long long kDefaultPauseMilliseconds = 500;

std::atomic<long long> pauseMilliseconds{kDefaultPauseMilliseconds};

std::string trimmed(const std::string& text) {
    const std::locale locale;
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && std::isspace(text[begin], locale)) ++begin;
    while (end > begin && std::isspace(text[end - 1], locale)) --end;
    return text.substr(begin, end - begin);
}

}  // namespace

void reportError(const char* message, const char* detail) {
    try {
        std::string text = "Error:";
        text += message ? message : "";
        int line = hostlog::kErrorLine;
        if (detail) {
            text += " \"";
            text += trimmed(detail);
            text += '"';
            line = hostlog::kErrorWithDetailLine;
        }
        // One write, so that a line of another thread cannot end up inside this one.
        std::cerr << (text + '\n') << std::flush;
        hostlog::error(text, line);
    } catch (...) {
        // Reporting must never fail the operation that reports; what was written stays.
    }
    std::cerr.flush();
    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMilliseconds.load()));
}

void setErrorPause(std::chrono::milliseconds pause) { pauseMilliseconds.store(pause.count()); }
