#include "plugin/ErrorReport.h"

#include <atomic>
#include <iostream>
#include <locale>
#include <string>
#include <thread>

#include "host/HostServices.h"

namespace {

constexpr int kErrorLevel = 40000;
constexpr char kLogFile[] = "OutputStuff";
constexpr int kLineWithoutDetail = 62;
constexpr int kLineWithDetail = 69;

std::atomic<long long> pauseMilliseconds{500};

std::string trimmed(const std::string& text) {
    const std::locale locale;
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && std::isspace(text[begin], locale)) ++begin;
    while (end > begin && std::isspace(text[end - 1], locale)) --end;
    return text.substr(begin, end - begin);
}

bool errorLevelEnabled() {
    const log4cplus::Logger logger = CommonLogger();
    return logger.isEnabledFor(kErrorLevel);
}

void logRecord(const std::string& text, int line) {
    if (!errorLevelEnabled()) return;
    const log4cplus::Logger logger = CommonLogger();
    logger.forcedLog(kErrorLevel, text, kLogFile, line);
}

}  // namespace

void reportError(const char* message, const char* detail) {
    try {
        std::string text = "Error:";
        text += message ? message : "";
        int line = kLineWithoutDetail;
        if (detail) {
            text += " \"";
            text += trimmed(detail);
            text += '"';
            line = kLineWithDetail;
        }
        // One write, so that a line of another thread cannot end up inside this one.
        std::cerr << (text + '\n') << std::flush;
        logRecord(text, line);
    } catch (...) {
        // Reporting must never fail the operation that reports; what was written stays.
    }
    std::cerr.flush();
    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMilliseconds.load()));
}

void setErrorPause(std::chrono::milliseconds pause) { pauseMilliseconds.store(pause.count()); }
