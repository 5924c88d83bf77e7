// A page's encoding and its text as UTF-8, and the characters XML cannot hold.
#include "markup/text/PageDecoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "markup/text/XmlTextFilter.h"
#include "support/TestSupport.h"

namespace {

using epub::DecodeOutcome;
using epub::EncodingSource;

TEST(PageDecoding, TheEncodingIsTakenInOrderOfPrecedence) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string encoding;
        EncodingSource source;
    };
    const std::vector<Case> cases = {
        {"UTF-8 mark beats a meta", "\xEF\xBB\xBF<meta charset=\"koi8-r\">", "UTF-8", EncodingSource::ByteOrderMark},
        {"UTF-16 LE mark", "\xFF\xFE<\0p\0", "UTF-16LE", EncodingSource::ByteOrderMark},
        {"UTF-16 BE mark", "\xFE\xFF\0<\0p", "UTF-16BE", EncodingSource::ByteOrderMark},
        {"UTF-32 LE mark", std::string("\xFF\xFE\0\0<\0\0\0", 8), "UTF-32LE", EncodingSource::ByteOrderMark},
        {"UTF-16 LE declaration without mark", std::string("<\0?\0x\0", 6), "UTF-16LE", EncodingSource::XmlDeclaration},
        {"XML declaration beats a meta", "<?xml version='1.0' encoding = 'ISO-8859-15' ?><meta charset=\"koi8-r\">",
         "ISO-8859-15", EncodingSource::XmlDeclaration},
        {"XML declaration without encoding", "<?xml version=\"1.0\"?><p>caf\xC3\xA9</p>", "UTF-8", EncodingSource::ValidUtf8},
        {"meta charset", "<html><head><META CHARSET=koi8-r></head>", "KOI8-R", EncodingSource::MetaElement},
        {"http-equiv", "<meta content=\"text/html; charset='koi8-u'\" http-equiv=\"Content-Type\" />",
         "KOI8-U", EncodingSource::MetaElement},
        {"a meta in a comment does not count", "<!-- <meta charset=\"koi8-r\"> --><p>x</p>", "UTF-8",
         EncodingSource::ValidUtf8},
        {"a content type of another meta does not count", "<meta name=\"x\" content=\"charset=koi8-r\">", "UTF-8",
         EncodingSource::ValidUtf8},
        {"Latin-1 is read as Windows-1252", "<meta charset=\"iso-8859-1\">", "WINDOWS-1252", EncodingSource::MetaElement},
        {"GB2312 is read as its superset", "<meta charset=\"gb2312\">", "GB18030", EncodingSource::MetaElement},
        {"Shift_JIS is read as its superset", "<meta charset=\"Shift_JIS\">", "CP932", EncodingSource::MetaElement},
        {"UTF-16 in ASCII bytes is UTF-8", "<meta charset=\"utf-16\">", "UTF-8", EncodingSource::MetaElement},
        {"undeclared valid UTF-8", "<p>caf\xC3\xA9</p>", "UTF-8", EncodingSource::ValidUtf8},
        {"undeclared other bytes", "<p>caf\xE9</p>", "WINDOWS-1252", EncodingSource::Fallback},
        {"an encoded surrogate is no UTF-8", "<p>\xED\xA0\x80</p>", "WINDOWS-1252", EncodingSource::Fallback},
        {"empty", "", "UTF-8", EncodingSource::ValidUtf8},
        {"unterminated meta", "<meta charset=\"koi8", "UTF-8", EncodingSource::ValidUtf8},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const epub::PageEncoding found = epub::detectPageEncoding(k.bytes);
        EXPECT_EQ(found.name, k.encoding);
        EXPECT_EQ(found.source, k.source);
    }
}

TEST(PageDecoding, TextComesOutAsUtf8WithoutWhatXmlCannotHold) {
    struct Case {
        const char* name;
        std::string bytes;
        DecodeOutcome outcome;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"Windows-1252 quotes", "<meta charset=\"windows-1252\"><p>\x93" "a\x94 \x80</p>", DecodeOutcome::Decoded,
         "<meta charset=\"windows-1252\"><p>\xE2\x80\x9C" "a\xE2\x80\x9D \xE2\x82\xAC</p>"},
        {"the XML declaration goes", "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<p>\xE9</p>",
         DecodeOutcome::Decoded, "\n<p>\xC3\xA9</p>"},
        {"UTF-16 with a lone surrogate", testsupport::utf16("\xEF\xBB\xBF<p>a", false) + "\x00\xD8" +
                                             testsupport::utf16("b</p>", false),
         DecodeOutcome::Decoded, "<p>ab</p>"},
        {"controls", "<p>\x1B[1m\x01\x08\t\r\n\xEF\xBF\xBE\xEF\xBF\xBD</p>", DecodeOutcome::Decoded,
         "<p>[1m\t\r\n\xEF\xBF\xBD</p>"},
        {"stray bytes in declared UTF-8", "<meta charset=utf-8>\x96\xED\xA0\x80!", DecodeOutcome::Decoded,
         "<meta charset=utf-8>\xE2\x80\x93!"},
        {"UTF-32 BE", std::string("\0\0\xFE\xFF\0\0\0<\0\x01\xF6\x00\0\0\0>", 16), DecodeOutcome::Decoded,
         "<\xF0\x9F\x98\x80>"},
        {"NUL", std::string("<p>\0</p>", 8), DecodeOutcome::Binary, ""},
        {"UTF-16 without mark or declaration", testsupport::utf16("<p>x</p>", false), DecodeOutcome::Binary, ""},
        {"unknown encoding", "<meta charset=\"x-unknown-7\">", DecodeOutcome::UnknownEncoding, ""},
        {"converter options are no encoding", "<meta charset=\"utf-8//IGNORE\">", DecodeOutcome::UnknownEncoding, ""},
        {"a GBK character under GB2312", "<meta charset=gb2312>\x81\x40", DecodeOutcome::Decoded,
         "<meta charset=gb2312>\xE4\xB8\x82"},
        {"a stateful encoding", "<meta charset=\"iso-2022-jp\">\x1B$B$\"\x1B(B", DecodeOutcome::Decoded,
         "<meta charset=\"iso-2022-jp\">\xE3\x81\x82"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const epub::DecodedPage page = epub::decodePage(k.bytes);
        EXPECT_EQ(page.outcome, k.outcome);
        EXPECT_EQ(page.text, k.text);
    }
}

TEST(XmlTextFilter, OnlyCharactersXmlCannotHoldGo) {
    std::string text = std::string("a\0b\x1F\x7F\t", 6) + "\xED\xBF\xBF\xEF\xBF\xBF\xEF\xBF\xBC\xF0\x9F\x98\x80";
    epub::dropNonXmlCharacters(text);
    EXPECT_EQ(text, "ab\x7F\t\xEF\xBF\xBC\xF0\x9F\x98\x80");
}

}  // namespace
