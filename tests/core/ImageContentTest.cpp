// Picture types by their bytes, and animated pictures.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/ImageContent.h"
#include "platform/Strings.h"

namespace {

using std::string_literals::operator""s;

const std::string kPng = "\x89PNG\r\n\x1a\n"s;

TEST(ImageContent, TypeOfLeadingBytes) {
    struct Case {
        std::string head;
        const char* extension;  // of the type found; null for none
    };
    const Case cases[] = {
        {kPng + "\0\0\0\rIHDR"s, "png"},
        {"\xFF\xD8\xFF\xE0\0\x10JFIF"s, "jpg"},
        {"GIF89a\1\0\1\0"s, "gif"},
        {"GIF87a"s, "gif"},
        {"BM6\0\0\0"s, "bmp"},
        {"II*\0"s, "tif"},
        {"MM\0*"s, "tif"},
        {"<svg xmlns=\"http://www.w3.org/2000/svg\"/>", "svg"},
        {"\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- drawn -->\n<!DOCTYPE svg [ <!ENTITY a \"<b>\"> ]>\n<svg>", "svg"},
        {" <svg:svg xmlns:svg=\"http://www.w3.org/2000/svg\">", "svg"},
        // XML of another kind, an element that only begins like svg, text and truncated files.
        {"<?xml version=\"1.0\"?><html><svg/></html>", nullptr},
        {"<svgx/>", nullptr},
        {"<svg", nullptr},
        {"<!-- <svg> ", nullptr},
        {"just text", nullptr},
        {"\x89PNG"s, nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.head);
        const epub::FileType* type = epub::imageTypeOfBytes(c.head);
        if (!c.extension) {
            EXPECT_EQ(type, nullptr) << type->extension;
        } else {
            ASSERT_NE(type, nullptr);
            EXPECT_STREQ(type->extension, c.extension);
        }
    }
}

// A picture is refused when its bytes are of no picture, or of another type than its name says;
// the reason names the type the name promised.
TEST(ImageContent, MismatchOfNameAndBytes) {
    struct Case {
        const char* extension;
        std::string head;
        std::u16string why;  // empty: taken
    };
    const Case cases[] = {
        {"jpg", "\xFF\xD8\xFF\xE0"s, u""},
        {"jpeg", "\xFF\xD8\xFF\xE0"s, u""},
        {"png", kPng, u""},
        {"svg", "\xFF\xFE<\0s\0v\0g\0>\0"s, u""},
        {"svg", "<?xml version=\"1.0\"?><svg/>", u""},
        {"jpg", "<html><body>notes</body></html>", u"its bytes are not those of a JPEG picture"},
        {"jpg", kPng, u"its bytes are not those of a JPEG picture"},
        {"gif", "", u"its bytes are not those of a GIF picture"},
        {"tif", "BM", u"its bytes are not those of a TIFF picture"},
        {"svg", "<html/>", u"its bytes are not the XML text of an SVG picture"},
        {"svg", kPng, u"its bytes are not the XML text of an SVG picture"},
        // Names of no picture are not this check's to refuse.
        {"html", kPng, u""},
        {"", "x", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.extension) + ": " + c.head);
        EXPECT_EQ(epub::pictureMismatch(c.extension, c.head), c.why);
    }
}

// A GIF of `frames` images of one pixel, with a graphic control extension before each; `loop`
// adds the looping application extension that animations carry.
std::string gif(int frames, bool loop = false) {
    std::string bytes = "GIF89a\1\0\1\0\x80\0\0"s + "\0\0\0\xFF\xFF\xFF"s;  // two-colour table
    if (loop) bytes += "\x21\xFF\x0BNETSCAPE2.0\x03\x01\0\0\0"s;
    for (int i = 0; i < frames; ++i)
        bytes += "\x21\xF9\x04\0\x0A\0\0\0"s + "\x2C\0\0\0\0\1\0\1\0\0"s + "\x02\x02\x44\x01\0"s;
    return bytes + "\x3B";
}

// A PNG whose header is followed by an animation control of `frames` frames (none for 0).
std::string png(unsigned frames) {
    std::string bytes = kPng + "\0\0\0\x0DIHDR"s + std::string(13, '\1') + "CRC!"s;
    bytes += "\0\0\0\x04gAMA\0\0\xB1\x8F"s + "CRC!"s;
    if (frames) bytes += "\0\0\0\x08" "acTL\0\0\0"s + static_cast<char>(frames) + "\0\0\0\0CRC!"s;
    return bytes + "\0\0\0\0IDAT"s + "CRC!"s + "\0\0\0\0IEND"s + "CRC!"s;
}

class ImageFileTest : public testsupport::PrivateTempTest {};

TEST_F(ImageFileTest, SeveralFramesMove) {
    const struct {
        const char* name;
        std::string bytes;
        bool animated;
    } cases[] = {
        {"one.gif", gif(1), false},
        {"looping-still.gif", gif(1, true), false},
        {"two.gif", gif(2), true},
        {"looping.gif", gif(3, true), true},
        {"cut.gif", gif(2).substr(0, 40), false},
        {"still.png", png(0), false},
        {"one-frame.png", png(1), false},
        {"animated.png", png(4), true},
        {"animated-named.jpg", png(4), true},
        {"photo.jpg", "\xFF\xD8\xFF\xE0"s, false},
        {"empty.gif", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = workDir() + "/" + c.name;
        testsupport::writeFile(path, c.bytes);
        EXPECT_EQ(epub::isAnimatedImage(platform::fromUtf8(path)), c.animated);
    }
    EXPECT_FALSE(epub::isAnimatedImage(platform::fromUtf8(workDir() + "/missing.gif")));
}

TEST_F(ImageFileTest, TypeOfAFileIsThatOfItsBytes) {
    const std::string path = workDir() + "/photo.jpg";
    testsupport::writeFile(path, png(0));
    const epub::FileType* type = epub::imageTypeOfFile(platform::fromUtf8(path));
    ASSERT_NE(type, nullptr);
    EXPECT_STREQ(type->extension, "png");
    EXPECT_EQ(epub::imageTypeOfFile(platform::fromUtf8(workDir() + "/missing.jpg")), nullptr);

    // The svg element of a drawing may come after a long document type declaration.
    const std::string drawing = workDir() + "/drawing.png";
    testsupport::writeFile(drawing, "<?xml version=\"1.0\"?>\n<!DOCTYPE svg [" + std::string(5000, ' ') +
                                        "<!ENTITY a \"b\">]>\n<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
    type = epub::imageTypeOfFile(platform::fromUtf8(drawing));
    ASSERT_NE(type, nullptr);
    EXPECT_STREQ(type->extension, "svg");
}

}  // namespace
