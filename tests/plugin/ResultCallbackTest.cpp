/*
 * Tests how a result text travels from C++ through the Lua function CallBack into the script's
 * received list, which received() reads back. The report functions build a text from a method name
 * and an outcome; postResult escapes a text and hands it to CallBack. Texts that are too long
 * after escaping are dropped, with "Error:String too long" lines on standard error, so those tests
 * capture that stream around the call and count whole lines.
 */
#include "plugin/ResultCallback.h"

#include <chrono>
#include <cstring>

#include "PluginTestSupport.h"
#include "plugin/ErrorReport.h"

using plugintest::countLines;
using plugintest::LuaTest;

namespace {

class ResultCallbackTest : public plugintest::WithoutErrorPause<LuaTest> {};

// The return value is the length the joined text would have had, while the buffer keeps at most
// 1999 characters and the terminator. So 1996 + "abcd" returns 2000 but stores only "abc", and a
// result of 2000 tells the caller that something was cut.
TEST(AppendBoundedTest, CutsAtTheBufferAndReturnsTheWantedLength) {
    struct Case {
        size_t existing;
        std::string addition;
        size_t returned;
        size_t lengthAfter;
    };
    const Case cases[] = {
        {0, "abc", 3, 3},
        {1995, "abcd", 1999, 1999},
        {1996, "abcd", 2000, 1999},
        {1999, "x", 2000, 1999},
        {10, "", 10, 10},
    };
    for (const Case& c : cases) {
        char buffer[kCallbackBufferSize];
        std::memset(buffer, 'e', c.existing);
        buffer[c.existing] = '\0';
        EXPECT_EQ(c.returned, appendBounded(buffer, c.addition.c_str())) << c.existing;
        EXPECT_EQ(c.lengthAfter, std::strlen(buffer)) << c.existing;
        EXPECT_EQ(std::string(c.addition, 0, c.lengthAfter - c.existing), std::string(buffer + c.existing));
    }
}

TEST_F(ResultCallbackTest, DeliversEveryTextUnchanged) {
    // The NUL text is two literals because "\0123" would be read as the octal escape \012 and a 3.
    // Its length, 3 + 1 + 17 = 21, is given since a plain C string would end at the NUL. The
    // digits after it would show an escape that swallows them.
    const std::string texts[] = {
        "Close:OK",
        "FromEPub:FAIL - Can't open zip file 'a.epub'",
        "CompareEPubs:FAIL - C:\\books\\new\\x.epub",
        "line\r\nbreak\nand\rreturn",
        std::string("nul\0" "123 before digits", 21),
        std::string("\0", 1),
        "\\'\\\\''",
        "]] [[ \" -- end",
        "",
    };
    for (const std::string& text : texts) postResult(text, L);
    EXPECT_EQ(std::vector<std::string>(std::begin(texts), std::end(texts)), received());
}

TEST_F(ResultCallbackTest, BuildsTheResultTexts) {
    reportOk("MakeEPub", L);
    reportFail("InsertImage", L);
    reportFail("FromEPub", "Invalid arguments", L);
    reportFalse(L);
    EXPECT_EQ((std::vector<std::string>{"MakeEPub:OK", "InsertImage:FAIL", "FromEPub:FAIL - Invalid arguments",
                                        "Close:FALSE"}),
              received());
}

TEST_F(ResultCallbackTest, LimitsTheEscapedTextTo1951Characters) {
    struct Case {
        std::string text;
        size_t reports;
    };
    const std::string quotes(975, '\'');  // each quote is escaped as two characters
    // The length counts after escaping: 975 quotes make 1950, so one more character fits and two
    // do not. From 1952 there is one report, from 1956 there are two, and neither delivers
    // anything.
    const Case cases[] = {
        {std::string(1951, 'a'), 0},
        {quotes + "x", 0},
        {std::string(487, '\0') + "abc", 0},  // 487 * 4 + 3 = 1951
        {std::string(1952, 'a'), 1},
        {quotes + "xy", 1},
        {std::string(1955, 'a'), 1},
        {std::string(1956, 'a'), 2},
        {quotes + quotes + "x", 2},
        {std::string(5000, 'a'), 2},
    };
    for (const Case& c : cases) {
        // The list outlives a case, and the comparison below expects exactly one text.
        run("received = {}");
        testing::internal::CaptureStderr();
        postResult(c.text, L);
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(c.reports, countLines(errors, "Error:String too long")) << c.text.size();
        if (c.reports == 0) {
            EXPECT_EQ(std::vector<std::string>{c.text}, received()) << c.text.size();
        } else {
            EXPECT_TRUE(received().empty()) << c.text.size();
        }
    }
}

// Exactly two reports means that shortening the name adds none of its own; what remains is still
// long enough for both.
TEST_F(ResultCallbackTest, OverlongNameIsCutSilentlyAndThenOverflowsTheChunk) {
    testing::internal::CaptureStderr();
    reportOk(std::string(2500, 'n').c_str(), L);
    EXPECT_EQ(2u, countLines(testing::internal::GetCapturedStderr(), "Error:String too long"));
    EXPECT_TRUE(received().empty());
}

TEST_F(ResultCallbackTest, LeavesTheCallersStackAsItWas) {
    // In the last one the error comes after the yield, so only a second resume would reach it.
    const std::string callbacks[] = {
        "function CallBack(t) received[#received + 1] = t return 1, 2, 3 end",
        "CallBack = nil",
        "CallBack = 42",
        "function CallBack(t) error('callback failed') end",
        "function CallBack(t) return function() coroutine.yield(1) error('late') end end",
    };
    for (const std::string& callback : callbacks) {
        run(callback);
        // Three known values make any leftover or missing stack slot visible, after a delivery and
        // after a refused text alike.
        lua_settop(L, 0);
        lua_pushstring(L, "first");
        lua_pushinteger(L, 7);
        lua_pushboolean(L, 1);
        reportOk("Close", L);
        testing::internal::CaptureStderr();
        postResult(std::string(3000, 'x'), L);
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(2u, countLines(errors, "Error:String too long")) << callback;
        ASSERT_EQ(3, lua_gettop(L)) << callback;
        EXPECT_STREQ("first", lua_tostring(L, 1));
        EXPECT_EQ(7, lua_tointeger(L, 2));
        EXPECT_TRUE(lua_toboolean(L, 3));
    }
}

TEST_F(ResultCallbackTest, StartsTheFunctionThatCallBackReturnsAsACoroutine) {
    run("function CallBack(text) return function() received[#received + 1] = 'resumed ' .. text end end");
    reportOk("SetMetadata", L);
    EXPECT_EQ(std::vector<std::string>{"resumed SetMetadata:OK"}, received());
}

int reportFromInsideCallBack(lua_State* L) {
    reportOk("Nested", L);
    return 0;
}

TEST_F(ResultCallbackTest, CallBackMayCallBackIntoThePlugin) {
    lua_register(L, "nested", reportFromInsideCallBack);
    // The comparison with 'Outer:OK' ends the recursion, as the nested report enters CallBack too.
    run("function CallBack(text) received[#received + 1] = text if text == 'Outer:OK' then nested() end end");
    reportOk("Outer", L);
    EXPECT_EQ((std::vector<std::string>{"Outer:OK", "Nested:OK"}), received());
}

}  // namespace
