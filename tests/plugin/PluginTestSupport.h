#pragma once
// Fixtures of the script-interface tests: a Lua state whose CallBack records every text it
// receives, and a log appender that keeps the records of the host's shared logger.
#include <log4cplus/appender.h>
#include <log4cplus/spi/loggingevent.h>
#include <lua.hpp>

#include <chrono>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "hostapi/HostServices.h"
#include "plugin/ErrorReport.h"

namespace plugintest {

struct LogRecord {
    int level;
    std::string message;
    std::string file;
    int line;
};

class RecordingAppender : public log4cplus::Appender {
public:
    ~RecordingAppender() override { destructorImpl(); }
    void close() override {}
    std::vector<LogRecord> records;

protected:
    void append(const log4cplus::spi::InternalLoggingEvent& event) override {
        records.push_back({event.getLogLevel(), event.getMessage(), event.getFile(), event.getLine()});
    }
};

// Attaches a RecordingAppender to CommonLogger() for the lifetime of the object, at `level`.
class LogCapture {
public:
    explicit LogCapture(int level = log4cplus::ALL_LOG_LEVEL) : appender_(new RecordingAppender) {
        log4cplus::Logger logger = CommonLogger();
        logger.removeAllAppenders();
        logger.setAdditivity(false);
        logger.setLogLevel(level);
        logger.addAppender(log4cplus::SharedAppenderPtr(appender_));
    }
    ~LogCapture() { CommonLogger().removeAllAppenders(); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    const std::vector<LogRecord>& records() const { return appender_->records; }

private:
    RecordingAppender* appender_;  // owned by the logger
};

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

// A fresh Lua state with the standard libraries and a CallBack that appends its argument to
// the global table `received`.
class LuaTest : public testsupport::PrivateTempTest {
protected:
    void SetUp() override {
        PrivateTempTest::SetUp();
        L = luaL_newstate();
        luaL_openlibs(L);
        run("received = {} function CallBack(text) received[#received + 1] = text end");
    }
    void TearDown() override {
        if (L) lua_close(L);
        PrivateTempTest::TearDown();
    }

    // Runs a chunk that must succeed.
    void run(const std::string& chunk) {
        ASSERT_EQ(0, luaL_dostring(L, chunk.c_str())) << lua_tostring(L, -1);
    }

    std::vector<std::string> received() {
        std::vector<std::string> texts;
        lua_getglobal(L, "received");
        for (int i = 1;; ++i) {
            lua_rawgeti(L, -1, i);
            if (lua_isnil(L, -1)) {
                lua_pop(L, 1);
                break;
            }
            size_t length = 0;
            const char* text = lua_tolstring(L, -1, &length);
            texts.emplace_back(text, length);
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        return texts;
    }

    lua_State* L = nullptr;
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
