/*
 * A table of paths checks that the extension is the text after the last dot of the last path
 * component, with only ASCII letters lowered, and is empty when that component has no dot or ends
 * in one.
 */
#include <gtest/gtest.h>

#include "core/LowerExtension.h"

namespace {

TEST(LowerExtension, TakesTheFileNamesLastExtension) {
    struct Case {
        std::u16string path;
        std::string extension;
    };
    const Case cases[] = {
        {u"photo.JPG", "jpg"},
        {u"/a/b/Chapter.XHTML", "xhtml"},
        {u"archive.tar.Gz", "gz"},
        {u"README", ""},
        {u"book.", ""},
        {u"/dir.d/noext", ""},
        {u"dir.html/", ""},
        {u".hidden", "hidden"},
        {u"", ""},
        {u"caf\u00E9.\u00C9PUB", "\xc3\x89pub"},  // non-ASCII stays as it is
    };
    for (const auto& c : cases) EXPECT_EQ(epub::lowerExtension(c.path), c.extension);
}

}  // namespace
