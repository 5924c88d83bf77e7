#include "export/epubExceptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace epub;

// Which of the export job's handlers catches an error, and the text it reads there.
struct Caught {
    std::string handler;
    std::u16string wide;
    std::string narrow;
};

Caught catchLikeTheJob(const std::function<void()>& raise) {
    try {
        raise();
    } catch (const epubRuntimeException& e) {
        return {"runtime", e.message(), e.what()};
    } catch (const epubBaseException& e) {
        return {"base", u"", e.what()};
    } catch (const std::exception& e) {
        return {"standard", u"", e.what()};
    }
    return {"none", u"", ""};
}

TEST(epubExceptionsTest, EachTypeReachesItsHandlerWithItsText) {
    struct Case {
        const char* name;
        std::function<void()> raise;
        Caught expected;
    };
    const Case cases[] = {
        {"runtime", [] { throw epubRuntimeException(u"Unknown file extension"); },
         {"runtime", u"Unknown file extension", ""}},
        {"write", [] { throw epubCantWriteFile(u"/tmp/b\u00e9/content.opf"); }, {"runtime", u"/tmp/b\u00e9/content.opf", ""}},
        {"archive", [] { throw epubCantArchiveFolder(u"/tmp/x.epub zip error"); }, {"runtime", u"/tmp/x.epub zip error", ""}},
        {"find", [] { throw epubCantFindFile(u"missing.jpg"); }, {"runtime", u"missing.jpg", ""}},
        {"mutex", [] { throw epubCantGetResourceMutex(u"epubResource constructor"); },
         {"runtime", u"epubResource constructor", ""}},
        {"read", [] { throw epubCantReadFile(u"page.html"); }, {"runtime", u"page.html", ""}},
        {"cancel", [] { throw epubCancel(); }, {"runtime", u"", ""}},
        {"create", [] { throw epubCantCreateEpub("Can't create temp folder"); }, {"base", u"", "Can't create temp folder"}},
        {"base", [] { throw epubBaseException("Tidy html import is impossible"); },
         {"base", u"", "Tidy html import is impossible"}},
    };
    for (const Case& c : cases) {
        const Caught caught = catchLikeTheJob(c.raise);
        EXPECT_EQ(c.expected.handler, caught.handler) << c.name;
        EXPECT_EQ(c.expected.wide, caught.wide) << c.name;
        EXPECT_EQ(c.expected.narrow, caught.narrow) << c.name;
    }
}

TEST(epubExceptionsTest, StandardHandlerSeesOnlyTheNarrowText) {
    const std::function<void()> raises[] = {
        [] { throw epubCancel(); },
        [] { throw epubCantWriteFile(u"Can't create ZIP file"); },
    };
    for (const auto& raise : raises) {
        try {
            raise();
        } catch (const std::exception& e) {
            EXPECT_STREQ("", e.what());
        }
    }
    try {
        throw epubCantCreateEpub("Not implemented png");
    } catch (const std::exception& e) {
        EXPECT_STREQ("Not implemented png", e.what());
    }
}

TEST(epubExceptionsTest, CopiesKeepTheirMessage) {
    const epubCantWriteFile original(u"/tmp/a.epub");
    const epubCantWriteFile copy = original;
    EXPECT_EQ(std::u16string(u"/tmp/a.epub"), copy.message());
    const epubCantCreateEpub narrow("Can't create folder under user tmp");
    const epubCantCreateEpub narrowCopy = narrow;
    EXPECT_STREQ("Can't create folder under user tmp", narrowCopy.what());
}

}  // namespace
