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
std::atomic<std::size_t> pausesTaken{0};

std::string trimmed(const std::string& text) {
    const std::locale locale;
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && std::isspace(text[begin], locale)) ++begin;
    while (end > begin && std::isspace(text[end - 1], locale)) --end;
    return text.substr(begin, end - begin);
}

}  // namespace

namespace {

void writeError(const char* message, const char* detail) noexcept {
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
}

void pause() {
    std::cerr.flush();
    pausesTaken.fetch_add(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMilliseconds.load()));
}

}  // namespace

void reportError(const char* message, const char* detail) {
    writeError(message, detail);
    pause();
}

void reportErrors(const std::vector<std::string>& messages) {
    if (messages.empty()) return;
    for (const std::string& message : messages) writeError(message.c_str(), nullptr);
    pause();
}

void setErrorPause(std::chrono::milliseconds pause) { pauseMilliseconds.store(pause.count()); }

std::size_t errorPauses() { return pausesTaken.load(); }
