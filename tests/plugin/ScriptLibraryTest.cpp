#include "plugin/ScriptLibrary.h"

#include <chrono>

#include "PluginTestSupport.h"
#include "plugin/ErrorReport.h"

namespace {

class ScriptLibraryTest : public plugintest::WithoutErrorPause<plugintest::LuaTest> {
protected:
    std::string registerCapturingStdout() {
        testing::internal::CaptureStdout();
        registerScriptLibrary(L);
        return testing::internal::GetCapturedStdout();
    }

    // Runs `chunk` and answers the number of values it returned; its standard output in `out`.
    int resultsOf(const std::string& chunk, std::string& out) {
        lua_settop(L, 0);
        testing::internal::CaptureStdout();
        const int status = luaL_loadstring(L, chunk.c_str()) || lua_pcall(L, 0, LUA_MULTRET, 0);
        out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(0, status) << lua_tostring(L, -1);
        const int results = lua_gettop(L);
        lua_settop(L, 0);
        return results;
    }

    plugintest::LogCapture log;
};

TEST_F(ScriptLibraryTest, RegistrationLeavesTheStackAndAnnouncesItself) {
    lua_pushstring(L, "mine");
    lua_pushinteger(L, 3);
    EXPECT_EQ("registered - ePub plug-in\n", registerCapturingStdout());
    ASSERT_EQ(2, lua_gettop(L));
    EXPECT_STREQ("mine", lua_tostring(L, 1));
    EXPECT_EQ(3, lua_tointeger(L, 2));
    run("assert(type(ePubExporter) == 'table' and type(CompareEPubs) == 'function' and type(FromEPub) == 'function')"
        "assert(rawequal(MakeEPub, ePubExporter.MakeEPub))");
}

TEST_F(ScriptLibraryTest, RegisteringAgainReusesTheMetatable) {
    registerCapturingStdout();
    luaL_getmetatable(L, "ePubExporter");
    const void* first = lua_topointer(L, -1);
    lua_pop(L, 1);
    run("old = ePubExporter book = MakeEPub('" + workDir() + "/again.epub')");
    registerCapturingStdout();
    luaL_getmetatable(L, "ePubExporter");
    EXPECT_EQ(first, lua_topointer(L, -1));
    lua_pop(L, 1);
    run("assert(old ~= ePubExporter and getmetatable(book) == getmetatable(ePubExporter))"
        "assert(book:SetMetadata('Title', 'kept'))");
}

TEST_F(ScriptLibraryTest, MakeEPubWithoutTextReturnsNothingAndClosesTheJob) {
    registerCapturingStdout();
    for (const char* call : {"return MakeEPub()", "return MakeEPub({})", "return MakeEPub(nil)",
                             "return MakeEPub('x.epub', true)"}) {
        run("received = {}");
        std::string out;
        EXPECT_EQ(0, resultsOf(call, out)) << call;
        EXPECT_EQ("Close\n", out) << call;
        EXPECT_EQ(std::vector<std::string>{"MakeEPub:FAIL"}, received()) << call;
    }
    run("collectgarbage('collect')");
    EXPECT_TRUE(tempEntries().empty());
}

TEST_F(ScriptLibraryTest, MakeEPubWithoutWorkingFolderReportsAndReturnsNothing) {
    registerCapturingStdout();
    const std::string plain = workDir() + "/plain file";
    testsupport::writeFile(plain, "x");
    setenv("TMPDIR", plain.c_str(), 1);
    std::string out;
    testing::internal::CaptureStderr();
    EXPECT_EQ(0, resultsOf("return MakeEPub('" + workDir() + "/book.epub')", out));
    EXPECT_EQ("Error:Can't create temp folder\n", testing::internal::GetCapturedStderr());
    EXPECT_EQ("Open\nClose\n", out);
    EXPECT_EQ(std::vector<std::string>{"MakeEPub:FAIL"}, received());
    ASSERT_EQ(1u, log.records().size());
    EXPECT_EQ("Error:Can't create temp folder", log.records()[0].message);
    EXPECT_EQ(62, log.records()[0].line);
    EXPECT_EQ("x", testsupport::readFile(plain));
    setenv("TMPDIR", tempDir().c_str(), 1);
}

TEST_F(ScriptLibraryTest, MethodsCallTheJobOnlyWithTheirArguments) {
    registerCapturingStdout();
    run("book = MakeEPub('" + workDir() + "/rules.epub')");
    struct Case {
        const char* call;
        const char* progress;
        const char* text;
    };
    const Case cases[] = {
        {"return book:InsertImage('title only')", "", "InsertImage:FAIL"},
        {"return book:InsertImage()", "", "InsertImage:FAIL"},
        {"return book:SetMetadata('Title', '')", "", "SetMetadata:FAIL"},
        {"return book:SetMetadata('', 'value')", "", "SetMetadata:FAIL"},
        {"return book:SetMetadata('value only')", "", "SetMetadata:FAIL"},
        {"return book:SetMetadata('Title', {})", "", "SetMetadata:FAIL"},
        {"return book:SetMetadata('Title', 'A \\0 B')", "", "SetMetadata:FAIL"},
        {"return book:SetMetadata(12, 34)", "SetMetadata\n", "SetMetadata:OK"},
        {"return book:SetMetadata('ignored', 'Creator', 'Me')", "SetMetadata\n", "SetMetadata:OK"},
        {"return book:InsertImage(1, 2)", "InsertImage\n", "InsertImage:FAIL"},
    };
    for (const Case& c : cases) {
        run("received = {}");
        std::string out;
        EXPECT_EQ(1, resultsOf(c.call, out)) << c.call;
        EXPECT_EQ(c.progress, out) << c.call;
        EXPECT_EQ(std::vector<std::string>{c.text}, received()) << c.call;
    }
}

TEST_F(ScriptLibraryTest, ClosedValueAnswersFalseWithoutTouchingAJob) {
    registerCapturingStdout();
    run("book = MakeEPub('" + workDir() + "/closed.zip') assert(book:Close() == false) received = {}");
    std::string out;
    for (const char* call : {"local r = book:InsertImage('a.jpg', 't') assert(r == false) return r",
                             "local r = book:SetMetadata('k', 'v') assert(r == false) return r",
                             "local r = book:Close() assert(r == false) return r"}) {
        EXPECT_EQ(1, resultsOf(call, out));
        EXPECT_EQ("", out) << call;
    }
    EXPECT_EQ((std::vector<std::string>{"InsertImage:FAIL", "SetMetadata:FAIL", "Close:FAIL"}), received());
    run("collectgarbage('collect')");
    EXPECT_TRUE(tempEntries().empty());
}

TEST_F(ScriptLibraryTest, ToStringShowsTheAddressOfTheValue) {
    registerCapturingStdout();
    run("book = MakeEPub('" + workDir() + "/s.epub') text = tostring(book) libraryText = tostring(ePubExporter)");
    lua_getglobal(L, "book");
    const std::string expected = lua_pushfstring(L, "ePub Exporter: %p", lua_touserdata(L, -1));
    const std::string expectedNull = lua_pushfstring(L, "ePub Exporter: %p", static_cast<void*>(nullptr));
    lua_settop(L, 0);
    lua_getglobal(L, "text");
    lua_getglobal(L, "libraryText");
    EXPECT_EQ(expected, lua_tostring(L, 1));
    EXPECT_EQ(expectedNull, lua_tostring(L, 2));
    lua_settop(L, 0);
}

}  // namespace
