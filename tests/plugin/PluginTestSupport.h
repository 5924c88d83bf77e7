#pragma once
// What the script-interface tests share beyond tests/support: error reports without their
// pause, and counting console lines.
#include <chrono>
#include <string>

#include "plugin/ErrorReport.h"
#include "support/LogCapture.h"
#include "support/LuaFixture.h"

namespace plugintest {

using testsupport::LogCapture;
using testsupport::LogRecord;
using testsupport::LuaTest;

// A fixture whose error reports do not pause, restoring the pause afterwards.
template <typename Base>
class WithoutErrorPause : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        setErrorPause(std::chrono::milliseconds(0));
    }
    void TearDown() override {
        setErrorPause(std::chrono::milliseconds(500));
        Base::TearDown();
    }
};

inline size_t countOf(const std::string& haystack, const std::string& needle) {
    size_t count = 0;
    for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++count;
    return count;
}

// The number of lines of `text` that are exactly `line`, so that log records written to the
// same stream do not count as console lines.
inline size_t countLines(const std::string& text, const std::string& line) {
    return countOf("\n" + text, "\n" + line + "\n");
}

}  // namespace plugintest
