#include "plugin/ErrorReport.h"

#include <chrono>
#include <log4cplus/loglevel.h>

#include "PluginTestSupport.h"

using plugintest::LogCapture;

namespace {

class ErrorReportTest : public plugintest::WithoutErrorPause<testsupport::PrivateTempTest> {};

TEST_F(ErrorReportTest, WritesOneLineAndOneErrorRecord) {
    struct Case {
        const char* message;
        const char* detail;
        std::string text;
        int line;
    };
    const Case cases[] = {
        {"Unknown file extension", nullptr, "Error:Unknown file extension", 62},
        {"", nullptr, "Error:", 62},
        {"##err_open_file##", " \t/tmp/my book.epub \r\n", "Error:##err_open_file## \"/tmp/my book.epub\"", 69},
        {"##err_open_file##", "Can't create ZIP file", "Error:##err_open_file## \"Can't create ZIP file\"", 69},
        {"m", "   ", "Error:m \"\"", 69},
    };
    for (const Case& c : cases) {
        LogCapture log;
        testing::internal::CaptureStderr();
        reportError(c.message, c.detail);
        EXPECT_EQ(c.text + "\n", testing::internal::GetCapturedStderr());
        ASSERT_EQ(1u, log.records().size()) << c.text;
        EXPECT_EQ(40000, log.records()[0].level);
        EXPECT_EQ(c.text, log.records()[0].message);
        EXPECT_EQ("OutputStuff", log.records()[0].file);
        EXPECT_EQ(c.line, log.records()[0].line);
    }
}

TEST_F(ErrorReportTest, DisabledLoggerStillGetsTheConsoleLine) {
    for (const char* detail : {static_cast<const char*>(nullptr), "x"}) {
        LogCapture log(log4cplus::OFF_LOG_LEVEL);
        testing::internal::CaptureStderr();
        reportError("Unknown file extension", detail);
        EXPECT_EQ(0u, testing::internal::GetCapturedStderr().rfind("Error:Unknown file extension", 0));
        EXPECT_TRUE(log.records().empty());
    }
}

}  // namespace
