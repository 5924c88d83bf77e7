// Picture types by their bytes, their sizes, and animated pictures.
#include <gtest/gtest.h>

#include "FixturePaths.h"
#include "TestSupport.h"
#include "core/ImageContent.h"
#include "platform/RegularFile.h"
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
        EXPECT_EQ(epub::pictureMismatch(c.extension, epub::imageTypeOfBytes(c.head)), c.why);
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

// The head of a file is its first bytes, as many as tell its type: more only for an XML text
// whose first start tag lies beyond them, and never more than the most a drawing's prolog may take.
TEST_F(ImageFileTest, HeadIsAsLongAsItsTypeNeeds) {
    const std::string padding(100 << 10, 'x');
    const std::string dtd = "<?xml version=\"1.0\"?>\n<!DOCTYPE svg [" + std::string(5000, ' ') + "]>\n";
    const struct {
        const char* name;
        std::string bytes;
        std::size_t head;
        const char* extension;  // of the type shown; null for none
    } cases[] = {
        {"photo.png", png(0) + padding, epub::kFirstHeadBytes, "png"},
        {"short.gif", gif(1), gif(1).size(), "gif"},
        {"notes.txt", padding, epub::kFirstHeadBytes, nullptr},
        {"page.html", "<html><body>" + padding, epub::kFirstHeadBytes, nullptr},
        {"long prolog.svg", dtd + "<svg xmlns=\"http://www.w3.org/2000/svg\"/>" + padding, epub::kImageHeadBytes, "svg"},
        {"spaces first.svg", std::string(1000, ' ') + "<svg/>", 1006, "svg"},
        {"prolog past the limit.svg", "<!--" + padding + "--><svg/>", epub::kImageHeadBytes, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = workDir() + "/" + c.name;
        testsupport::writeFile(path, c.bytes);
        const platform::FileDescriptor file = platform::openRegularFile(path);
        ASSERT_TRUE(file.valid());
        const std::string head = epub::pictureHead(file.get());
        EXPECT_EQ(head, c.bytes.substr(0, c.head));
        const epub::FileType* type = epub::imageTypeOfBytes(head);
        EXPECT_STREQ(type ? type->extension : nullptr, c.extension);
    }
}

std::string big16(unsigned value) { return {static_cast<char>(value >> 8), static_cast<char>(value & 0xFF)}; }

// A JPEG with the segments given, then a baseline frame header of the size given.
std::string jpeg(const std::string& segments, unsigned width, unsigned height) {
    return "\xFF\xD8"s + segments + "\xFF\xC0"s + big16(17) + "\x08"s + big16(height) + big16(width) + "\x03"s +
           std::string(9, '\1') + "\xFF\xDA"s;
}

// An Exif segment whose first directory holds the orientation, in Intel or Motorola order.
std::string exif(unsigned orientation, bool intel) {
    std::string tiff = intel ? "II*\0\x08\0\0\0"s : "MM\0*\0\0\0\x08"s;
    auto u16 = [&](unsigned v) { return intel ? std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)} : big16(v); };
    tiff += u16(1) + u16(0x0112) + u16(3) + (intel ? "\1\0\0\0"s : "\0\0\0\1"s) + u16(orientation) + "\0\0"s + "\0\0\0\0"s;
    const std::string body = "Exif\0\0"s + tiff;
    return "\xFF\xE1"s + big16(body.size() + 2) + body;
}

// ASCII text as UTF-16, little-endian, behind its byte-order mark.
std::string utf16(const std::string& ascii) {
    std::string text = "\xFF\xFE";
    for (const char c : ascii) text += std::string{c, '\0'};
    return text;
}

TEST_F(ImageFileTest, SizeAsABrowserShowsThePicture) {
    const std::string app0 = "\xFF\xE0"s + big16(16) + "JFIF\0\1\1\0\0\1\0\1\0\0"s;
    const struct {
        const char* name;
        std::string bytes;
        unsigned width, height;  // 0: no size
    } cases[] = {
        {"a.png", kPng + "\0\0\0\x0DIHDR\0\0\x02\x80\0\0\x01\xE0"s + std::string(5, '\0'), 640, 480},
        {"a.gif", "GIF89a\x40\x01\xC8\0"s, 320, 200},
        {"a.jpg", jpeg(app0, 1024, 768), 1024, 768},
        {"behind a large segment.jpg", jpeg(app0 + "\xFF\xE2"s + big16(65535) + std::string(65533, 'x'), 800, 600), 800, 600},
        {"turned a quarter, Intel.jpg", jpeg(exif(6, true), 4000, 3000), 3000, 4000},
        {"turned behind a large segment.jpg", jpeg("\xFF\xE2"s + big16(65535) + std::string(65533, 'x') + exif(6, true), 4000, 3000), 3000, 4000},
        {"turned a quarter, Motorola.jpg", jpeg(exif(8, false), 4000, 3000), 3000, 4000},
        {"upside down.jpg", jpeg(exif(3, true), 4000, 3000), 4000, 3000},
        {"no frame.jpg", "\xFF\xD8"s + app0 + "\xFF\xDA"s, 0, 0},
        {"cut.jpg", jpeg(app0, 10, 10).substr(0, 24), 0, 0},
        {"cut.png", kPng + "\0\0\0\x0DIHDR"s, 0, 0},
        {"px.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"300px\" height='200'/>", 300, 200},
        {"inches.svg", "<?xml version=\"1.0\"?>\n<svg width=\"2in\" height=\"1in\">", 192, 96},
        {"tag past the first bytes.svg", "<svg data-x=\"" + std::string(600, 'x') + "\" width=\"30\" height=\"20\"/>", 30, 20},
        {"utf-16.svg", utf16("<svg width='64' height='32'/>"), 64, 32},
        {"box.svg", "<svg viewBox=\"0 0 120.4, 80\" xmlns=\"http://www.w3.org/2000/svg\">", 120, 80},
        {"width and box.svg", "<svg width=\"600\" viewBox=\"0 0 120 80\">", 600, 400},
        {"percent and box.svg", "<svg width=\"100%\" height=\"100%\" viewBox=\"0 0 50 25\">", 50, 25},
        {"no size.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect width=\"5\" height=\"5\"/></svg>", 0, 0},
        {"text.txt", "width=\"5\" height=\"5\"", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = workDir() + "/" + c.name;
        testsupport::writeFile(path, c.bytes);
        const std::optional<epub::PictureSize> size = epub::pictureSizeOfFile(platform::fromUtf8(path));
        if (!c.width) {
            EXPECT_FALSE(size) << size->width << "x" << size->height;
            continue;
        }
        ASSERT_TRUE(size);
        EXPECT_EQ(size->width, c.width);
        EXPECT_EQ(size->height, c.height);
    }
    const std::optional<epub::PictureSize> photo = epub::pictureSizeOfFile(platform::fromUtf8(testsupport::fixture("small.jpg")));
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->width, 64u);
    EXPECT_EQ(photo->height, 48u);
    EXPECT_FALSE(epub::pictureSizeOfFile(platform::fromUtf8(workDir() + "/missing.png")));
}

}  // namespace
