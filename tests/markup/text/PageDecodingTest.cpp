// A page's encoding and its text as UTF-8, and the characters XML cannot hold.
#include "markup/text/PageDecoding.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "markup/text/XmlTextFilter.h"
#include "platform/Strings.h"
#include "support/TestSupport.h"

namespace {

using epub::DecodeOutcome;
using epub::EncodingSource;

// Follows a page from raw bytes to text: detectPageEncoding names the encoding and tells where the
// name came from, decodePage turns the bytes into UTF-8 or reports why it did not, and
// dropNonXmlCharacters is tried on its own at the end. Tables of short pages cover precedence,
// ignored declarations and decoding. A further test reads a list of web labels from the system and
// checks them against probe bytes kept per encoding.
struct EncodingCase {
    const char* name;
    // Bytes with zeros in them need the std::string constructor that takes a length, as a plain
    // literal ends at its first NUL. The UTF-32 LE case passes 8 for that reason: four bytes of
    // mark and four for "<".
    std::string bytes;
    // The name as the decoder uses it, not as the page spells it: "koi8-r" is reported as KOI8-R,
    // and "iso-8859-1" as WINDOWS-1252.
    std::string encoding;
    EncodingSource source;
};

// Name and source are both compared because one name can be reached in several ways. UTF-8 may
// come from a byte order mark, from a meta or from the bytes being valid, and a wrong route could
// otherwise go unnoticed.
void expectEncodings(const std::vector<EncodingCase>& cases, epub::PageSyntax syntax) {
    for (const EncodingCase& k : cases) {
        SCOPED_TRACE(k.name);
        const epub::PageEncoding found = epub::detectPageEncoding(k.bytes, syntax);
        EXPECT_EQ(found.name, k.encoding);
        EXPECT_EQ(found.source, k.source);
    }
}

TEST(PageDecoding, TheEncodingIsTakenInOrderOfPrecedence) {
    // For HTML the order is byte order mark, meta, XML declaration, valid UTF-8, then
    // Windows-1252. The UTF-32 LE mark begins with the two bytes of the UTF-16 LE mark, so the
    // longer one has to win. In "caf\xE9</p>" the last byte of the word would start a longer UTF-8
    // sequence, but "<" follows, so the page falls through to Windows-1252.
    const std::vector<EncodingCase> cases = {
        {"UTF-8 mark beats a meta", "\xEF\xBB\xBF<meta charset=\"koi8-r\">", "UTF-8", EncodingSource::ByteOrderMark},
        {"UTF-16 LE mark", "\xFF\xFE<\0p\0", "UTF-16LE", EncodingSource::ByteOrderMark},
        {"UTF-16 BE mark", "\xFE\xFF\0<\0p", "UTF-16BE", EncodingSource::ByteOrderMark},
        {"UTF-32 LE mark", std::string("\xFF\xFE\0\0<\0\0\0", 8), "UTF-32LE", EncodingSource::ByteOrderMark},
        {"UTF-16 LE declaration without mark", std::string("<\0?\0x\0", 6), "UTF-16LE", EncodingSource::XmlDeclaration},
        {"a meta beats the XML declaration", "<?xml version='1.0' encoding = 'ISO-8859-15' ?><meta charset=\"koi8-r\">",
         "KOI8-R", EncodingSource::MetaElement},
        {"the XML declaration without a meta", "<?xml version='1.0' encoding = 'ISO-8859-15' ?><p>x</p>",
         "ISO-8859-15", EncodingSource::XmlDeclaration},
        {"XML declaration without encoding", "<?xml version=\"1.0\"?><p>caf\xC3\xA9</p>", "UTF-8", EncodingSource::ValidUtf8},
        {"meta charset", "<html><head><META CHARSET=koi8-r></head>", "KOI8-R", EncodingSource::MetaElement},
        {"http-equiv", "<meta content=\"text/html; charset='koi8-u'\" http-equiv=\"Content-Type\" />",
         "KOI8-RU", EncodingSource::MetaElement},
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
    expectEncodings(cases, epub::PageSyntax::Html);
}

// As browsers read an XHTML file as XML, its XML declaration comes before any meta.
TEST(PageDecoding, AnXhtmlFileTakesItsXmlDeclarationFirst) {
    // The same bytes give KOI8-R in the HTML table above; the syntax argument alone turns the
    // result round.
    expectEncodings({{"the XML declaration beats a meta", "<?xml version='1.0' encoding = 'ISO-8859-15' ?><meta charset=\"koi8-r\">",
                      "ISO-8859-15", EncodingSource::XmlDeclaration},
                     {"a meta without one", "<p><meta charset=\"koi8-r\">", "KOI8-R", EncodingSource::MetaElement}},
                    epub::PageSyntax::Xml);
}

// A declaration in an encoding that does not read ASCII as ASCII could not have been written in
// it: browsers ignore it, and the page is read as if it declared nothing (or by its next meta).
TEST(PageDecoding, DeclarationsOfEncodingsThatAreNoAsciiAreIgnored) {
    // In no case do a usable meta and a usable XML declaration compete, so the precedence of the
    // two syntaxes does not matter and the whole table is run for both.
    const std::vector<EncodingCase> cases = {
        {"EBCDIC in a meta", "<meta charset=\"IBM037\"><p>plain</p>", "UTF-8", EncodingSource::ValidUtf8},
        {"EBCDIC by another name", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=cp500\"><p>caf\xE9</p>",
         "WINDOWS-1252", EncodingSource::Fallback},
        {"UTF-7", "<meta charset=\"utf-7\"><p>a+b</p>", "UTF-8", EncodingSource::ValidUtf8},
        {"the next meta counts", "<meta charset=\"EBCDIC-US\"><meta charset=\"koi8-r\">", "KOI8-R",
         EncodingSource::MetaElement},
        {"then the XML declaration", "<?xml version=\"1.0\" encoding=\"iso-8859-2\"?><meta charset=\"IBM037\">",
         "ISO-8859-2", EncodingSource::XmlDeclaration},
        {"an XML declaration of EBCDIC", "<?xml version=\"1.0\" encoding=\"IBM037\"?><p>x</p>", "UTF-8",
         EncodingSource::ValidUtf8},
        {"an encoding browsers do not know but that reads ASCII", "<meta charset=\"cp437\">", "CP437",
         EncodingSource::MetaElement},
    };
    for (const epub::PageSyntax syntax : {epub::PageSyntax::Html, epub::PageSyntax::Xml}) expectEncodings(cases, syntax);
    // Follows one ignored declaration through to the text: the page decodes as UTF-8, and the meta
    // stays in it although it was not obeyed.
    const epub::DecodedPage page = epub::decodePage("<meta charset=\"IBM037\"><p>plain</p>", epub::PageSyntax::Html);
    EXPECT_EQ(page.outcome, DecodeOutcome::Decoded);
    EXPECT_EQ(page.text, "<meta charset=\"IBM037\"><p>plain</p>");
}

TEST(PageDecoding, TextComesOutAsUtf8WithoutWhatXmlCannotHold) {
    struct Case {
        const char* name;
        std::string bytes;
        DecodeOutcome outcome;
        // Empty for the outcomes other than Decoded. When a page does decode, its meta element
        // stays in the text, while an XML declaration is removed and the line break after it kept.
        std::string text;
    };
    // In the stray bytes case \x96 is no UTF-8 and is read as the Windows-1252 dash U+2013,
    // whereas \xED\xA0\x80, an encoded surrogate, is dropped whole. Among the controls, ESC goes
    // but the "[1m" after it stays, being plain characters; U+FFFE goes and U+FFFD is kept.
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
        const epub::DecodedPage page = epub::decodePage(k.bytes, epub::PageSyntax::Html);
        EXPECT_EQ(page.outcome, k.outcome);
        EXPECT_EQ(page.text, k.text);
    }
}

// Bytes that tell each encoding browsers know from its neighbours, and what they read there.
struct Probe {
    // Appended directly after the declaration, so a stateful encoding has to switch back to ASCII
    // by itself, as the iso-2022-jp probe does with its last escape sequence.
    std::string bytes;
    std::string text;  // UTF-8; empty: the page is refused
};

// Keyed by the encoding names of the label list, in lower case. The map is built on the first call
// and lives until the program ends, so iterators and references into it stay valid between calls.
const std::map<std::string, Probe>& probesByEncoding() {
    // A probe is useful if a near relative would read it differently. The byte \xAE is the
    // box-drawing character U+255D in koi8-r but the letter U+045E in koi8-u; \xA4 is the euro
    // sign in iso-8859-15 where Latin-1 has the currency sign.
    static const std::map<std::string, Probe> probes = {
        {"utf-8", {"\xE2\x80\x9C\x93", "\xE2\x80\x9C\xE2\x80\x9C"}},  // a stray byte is read as Windows-1252
        {"ibm866", {"\x80\xF0", "\xD0\x90\xD0\x81"}},
        {"iso-8859-2", {"\xA1\xB1", "\xC4\x84\xC4\x85"}},
        {"iso-8859-3", {"\xA1\xA6", "\xC4\xA6\xC4\xA4"}},
        {"iso-8859-4", {"\xA2\xA5", "\xC4\xB8\xC4\xA8"}},
        {"iso-8859-5", {"\xB0\xF0", "\xD0\x90\xE2\x84\x96"}},
        {"iso-8859-6", {"\xC7", "\xD8\xA7"}},
        {"iso-8859-7", {"\xC1\xA4", "\xCE\x91\xE2\x82\xAC"}},
        {"iso-8859-8", {"\xE0", "\xD7\x90"}},
        {"iso-8859-8-i", {"\xE0", "\xD7\x90"}},
        {"iso-8859-10", {"\xA2\xBD", "\xC4\x92\xE2\x80\x95"}},
        {"iso-8859-13", {"\xA1\xC0", "\xE2\x80\x9D\xC4\x84"}},
        {"iso-8859-14", {"\xA1\xD0", "\xE1\xB8\x82\xC5\xB4"}},
        {"iso-8859-15", {"\xA4\xBD", "\xE2\x82\xAC\xC5\x93"}},
        {"iso-8859-16", {"\xA1\xA4", "\xC4\x84\xE2\x82\xAC"}},
        {"koi8-r", {"\xC1\xAE", "\xD0\xB0\xE2\x95\x9D"}},
        {"koi8-u", {"\xC1\xAE", "\xD0\xB0\xD1\x9E"}},
        {"macintosh", {"\x80\xDB", "\xC3\x84\xE2\x82\xAC"}},
        {"windows-874", {"\x80\xA1", "\xE2\x82\xAC\xE0\xB8\x81"}},
        {"windows-1250", {"\x8A\xA5", "\xC5\xA0\xC4\x84"}},
        {"windows-1251", {"\xC0\x88", "\xD0\x90\xE2\x82\xAC"}},
        {"windows-1252", {"\x93\x80\xE9", "\xE2\x80\x9C\xE2\x82\xAC\xC3\xA9"}},
        {"windows-1253", {"\xC1\x80", "\xCE\x91\xE2\x82\xAC"}},
        {"windows-1254", {"\xD0\x80", "\xC4\x9E\xE2\x82\xAC"}},
        {"windows-1255", {"\xE0\xA4", "\xD7\x90\xE2\x82\xAA"}},
        {"windows-1256", {"\xC7\x81", "\xD8\xA7\xD9\xBE"}},
        {"windows-1257", {"\xC0\x80", "\xC4\x84\xE2\x82\xAC"}},
        {"windows-1258", {"\xC3\x80", "\xC4\x82\xE2\x82\xAC"}},
        {"x-mac-cyrillic", {"\x80\xA2", "\xD0\x90\xD2\x90"}},
        {"gbk", {"\xB0\xA1\x81\x40", "\xE5\x95\x8A\xE4\xB8\x82"}},
        {"gb18030", {"\xB0\xA1\x81\x30\x81\x30", "\xE5\x95\x8A\xC2\x80"}},
        {"big5", {"\xA4\x40\x87\x40", "\xE4\xB8\x80\xE4\x8F\xB0"}},
        {"euc-jp", {"\xA4\xA2", "\xE3\x81\x82"}},
        {"iso-2022-jp", {"\x1B$B$\"\x1B(B", "\xE3\x81\x82"}},
        {"shift_jis", {"\x82\xA0\x87\x40", "\xE3\x81\x82\xE2\x91\xA0"}},
        {"euc-kr", {"\xB0\xA1\x81\x41", "\xEA\xB0\x80\xEA\xB0\x82"}},
        // Declared in ASCII bytes, so the page is no UTF-16.
        {"utf-16le", {"\xC3\xA9", "\xC3\xA9"}},
        {"utf-16be", {"\xC3\xA9", "\xC3\xA9"}},
        {"x-user-defined", {"a\x80\xFF", "a\xEF\x9E\x80\xEF\x9F\xBF"}},
        {"iso-2022-kr", {"\x1B$)C\x0E\x30\x21\x0F", ""}},
        {"hz-gb-2312", {"~{\x30\x21~}", ""}},
    };
    return probes;
}

// Every label of the list browsers share (Debian's copy of it), declared in a meta element and
// in an XML declaration, reads the page in the encoding the list gives it.
TEST(PageDecoding, EveryWebLabelReadsItsEncoding) {
    const char* list = "/usr/lib/python3/dist-packages/webencodings/labels.py";
    std::ifstream in(list);
    // The list belongs to a system package, so a machine without it skips the test instead of
    // failing.
    if (!in) GTEST_SKIP() << list << " is missing (python3-webencodings)";
    // Matches lines of the form 'label': 'encoding', with the label as group 1 and the encoding as
    // group 2. Other lines of the Python source, such as comments and the braces of the
    // dictionary, do not match and are passed over.
    const std::regex entry(R"(^\s*'([^']+)':\s*'([^']+)',\s*$)");
    std::size_t labels = 0;
    for (std::string line; std::getline(in, line);) {
        std::smatch match;
        if (!std::regex_match(line, match, entry)) continue;
        ++labels;
        // Copied into strings of their own, since match holds just positions within line, which
        // the next getline overwrites.
        const std::string label = match[1], encoding = match[2];
        SCOPED_TRACE(label + " -> " + encoding);
        const auto probe = probesByEncoding().find(encoding);
        // An encoding that has no entry in the map ends the test here, before probe is
        // dereferenced below. When the list gains an encoding, add a probe for it.
        ASSERT_NE(probe, probesByEncoding().end()) << "no probe for the encoding";
        // The second form puts the label in upper case after a leading space, so labels must be
        // compared without regard to case and with surrounding white space ignored.
        for (const std::string& declaration : {"<meta charset=\"" + label + "\">", "<meta charset=' " +
                                                   platform::asciiUpper(label) + "'>",
                                               "<?xml version=\"1.0\" encoding=\"" + label + "\"?>"}) {
            const epub::DecodedPage page = epub::decodePage(declaration + probe->second.bytes, epub::PageSyntax::Html);
            // An empty probe text marks an encoding that is recognised but not decoded. The
            // outcome must then be RefusedEncoding, which is distinct from the UnknownEncoding
            // given for a label nobody knows.
            if (probe->second.text.empty()) {
                EXPECT_EQ(page.outcome, DecodeOutcome::RefusedEncoding) << declaration;
                continue;
            }
            EXPECT_EQ(page.outcome, DecodeOutcome::Decoded) << declaration;
            // The second character tells the forms apart: "<?xml" is removed while decoding, so
            // the probe's text remains alone, while "<meta" stays in front of it.
            const std::string expected = declaration[1] == '?' ? probe->second.text : declaration + probe->second.text;
            EXPECT_EQ(page.text, expected) << declaration;
        }
    }
    // If the layout of the list changed and no line matched, the loop would check nothing and
    // still pass; this makes that a failure.
    EXPECT_GT(labels, 0u) << "no label read from " << list;
}

// Labels browsers know no more than Debian's list does are read as they read them.
TEST(PageDecoding, LabelsOfTheCurrentListAreReadAsBrowsersDo) {
    for (const char* label : {"iso-2022-cn", "ISO-2022-CN-EXT"}) {
        // Refusal is expected for the label in lower and in upper case, written without quotes
        // here.
        EXPECT_EQ(epub::decodePage(std::string("<meta charset=") + label + ">x", epub::PageSyntax::Html).outcome,
                  DecodeOutcome::RefusedEncoding)
            << label;
    }
}

TEST(XmlTextFilter, OnlyCharactersXmlCannotHoldGo) {
    // The length 6 keeps the NUL inside the string. NUL, \x1F, the encoded surrogate U+DFFF and
    // U+FFFF go, while \x7F, the tab, U+FFFC and a character beyond U+FFFF stay. This shows that
    // the filter works on whole UTF-8 sequences: \xEF\xBF\xBF and \xEF\xBF\xBC differ in their
    // last byte alone.
    std::string text = std::string("a\0b\x1F\x7F\t", 6) + "\xED\xBF\xBF\xEF\xBF\xBF\xEF\xBF\xBC\xF0\x9F\x98\x80";
    epub::dropNonXmlCharacters(text);
    EXPECT_EQ(text, "ab\x7F\t\xEF\xBF\xBC\xF0\x9F\x98\x80");
}

}  // namespace
