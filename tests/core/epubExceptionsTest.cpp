// The book's exception types: what each carries in message() and what().
#include "core/epubExceptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace epub;

TEST(epubExceptionsTest, WhatGivesTheMessageAsUtf8) {
    // Each case throws from a function, so one loop can catch different types by their shared base
    // and compare both of their texts.
    struct Case {
        std::function<void()> raise;
        std::u16string wide;
        std::string narrow;
    };
    // The accented letter shows the conversion: the single unit U+00E9 in message() becomes the
    // bytes C3 A9 in what(). A cancel has an empty message(), yet what() still gives a text.
    const Case cases[] = {
        {[] { throw epubCantWriteFile(u"/tmp/b\u00e9/content.opf"); }, u"/tmp/b\u00e9/content.opf",
         "/tmp/b\xc3\xa9/content.opf"},
        {[] { throw epubRuntimeException(u"Unknown file extension"); }, u"Unknown file extension",
         "Unknown file extension"},
        {[] { throw epubCancel(); }, u"", "Export cancelled"},
    };
    for (const Case& c : cases) {
        try {
            c.raise();
            ADD_FAILURE() << "no exception";
        } catch (const epubRuntimeException& e) {
            EXPECT_EQ(c.wide, e.message());
            EXPECT_EQ(c.narrow, e.what());
            // A handler that knows only the standard base class must read the same text.
            EXPECT_EQ(c.narrow, static_cast<const std::exception&>(e).what());
        }
    }
    try {
        throw epubCantCreateEpub("Not implemented png");
    } catch (const std::exception& e) {
        EXPECT_STREQ("Not implemented png", e.what());
    }
}

TEST(epubExceptionsTest, CopiesKeepTheirMessage) {
    // Both ways of building an exception are copied, from a wide path and from a narrow text,
    // since each copy must still give its text.
    const epubCantWriteFile original(u"/tmp/a.epub");
    const epubCantWriteFile copy = original;
    EXPECT_EQ(std::u16string(u"/tmp/a.epub"), copy.message());
    EXPECT_STREQ("/tmp/a.epub", copy.what());
    const epubCantCreateEpub narrow("Can't create folder under user tmp");
    const epubCantCreateEpub narrowCopy = narrow;
    EXPECT_STREQ("Can't create folder under user tmp", narrowCopy.what());
}

}  // namespace
