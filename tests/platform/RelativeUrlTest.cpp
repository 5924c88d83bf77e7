/*
 * Checks that a UTF-16 relative path becomes a URL reference, with "\" turned into "/" and
 * reserved, blank and non-ASCII characters percent-encoded.
 */
#include <gtest/gtest.h>

#include "platform/RelativeUrl.h"

namespace {

TEST(RelativeUrl, ConvertsPathsToUrlReferences) {
    struct Case {
        std::u16string path;
        std::u16string url;
    };
    // U+00E9 is two bytes in UTF-8, C3 A9, so that one character gives two escapes.
    const Case cases[] = {
        {u"Images/secimage.jpg", u"Images/secimage.jpg"},
        {u"Text/Part00002.xhtml", u"Text/Part00002.xhtml"},
        {u"Text\\Part.xhtml", u"Text/Part.xhtml"},
        {u"empty", u"empty"},
        {u"Text/my page.xhtml", u"Text/my%20page.xhtml"},
        {u"Text/a~b_c-d.e", u"Text/a~b_c-d.e"},
        {u"Text/a#b?c%d&e\"f", u"Text/a%23b%3Fc%25d%26e%22f"},
        {u"Text/caf\u00E9.xhtml", u"Text/caf%C3%A9.xhtml"},
        {u"", u""},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::relativeUrl(c.path), c.url);
}

}  // namespace
