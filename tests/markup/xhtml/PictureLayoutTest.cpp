// A picture page laid out at its picture's size: one viewport and one style however often the
// page is saved, the picture drawn at that size.
#include "markup/xhtml/PictureLayout.h"

#include <gtest/gtest.h>

#include <string>

#include "markup/xhtml/XhtmlParsing.h"
#include "markup/xml/XhtmlSerializing.h"
#include "support/TestSupport.h"

namespace {

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class PictureLayoutTest : public testsupport::PrivateTempTest {};

// A page saved twice (a Close that failed, then another) is laid out as one saved once.
TEST_F(PictureLayoutTest, ThePageIsLaidOutOnce) {
    const epub::DocumentPtr document = epub::parseCleanedXhtml(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
        "<title>t</title>\n</head><body><p><img src=\"../Images/a.png\" alt=\"a\"/></p></body></html>");
    ASSERT_TRUE(document);
    epub::fillViewport(*document, 300, 200);
    const std::string once = epub::serializeDocument(*document);
    epub::fillViewport(*document, 300, 200);
    const std::string twice = epub::serializeDocument(*document);
    EXPECT_EQ(twice, once);
    EXPECT_EQ(count(once, "<meta content=\"width=300, height=200\" name=\"viewport\"/>"), 1u) << once;
    EXPECT_EQ(count(once, "<style>"), 1u) << once;
    EXPECT_NE(once.find("height=\"200\""), std::string::npos) << once;
    EXPECT_NE(once.find("width=\"300\""), std::string::npos) << once;
}

}  // namespace
