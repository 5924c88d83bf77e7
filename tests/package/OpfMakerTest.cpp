/*
 * Checks the OPF package document written for a book, in its EPUB 2 and EPUB 3 forms. Tests put
 * metadata, pages and files into the fixture's book, have opf() write and read back the document,
 * and then compare it whole, compare its manifest, or count how often an expected piece occurs.
 * Table-driven tests take a new book for each case, because metadata adds up within one book. The
 * EPUBVersion entry selects the form; without it the tests expect version 2.0.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <iterator>

#include "PackageTestHelpers.h"
#include "book/epubFileResource.h"
#include "support/Throws.h"
#include "support/SavedResources.h"
#include "core/epubExceptions.h"

namespace {

using packagetest::count;

class OpfMakerTest : public packagetest::PackageTest {};

// The manifest of an OPF document, from its start tag up to its end tag.
std::string manifestOf(const std::string& doc) {
    // The end tag is left out of the result. Searching only this part keeps matches in the
    // metadata or the spine from being counted as manifest items.
    const std::size_t start = doc.find("<manifest>");
    return doc.substr(start, doc.find("</manifest>") - start);
}

// A package must have a title: a book whose script set none is called what its table of
// contents calls it. An empty book has text (its title) and nothing that could harm.
TEST_F(OpfMakerTest, NewBookHasDefaultsOnlyTheNcxItemAndAnEmptySpine) {
    // The whole document is compared, so an extra, missing or reordered element fails here, which
    // the counting checks of the other tests could miss.
    EXPECT_EQ(opf(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<package xmlns=\"http://www.idpf.org/2007/opf\" unique-identifier=\"BookID\" version=\"2.0\">\n"
              "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:opf=\"http://www.idpf.org/2007/opf\">\n"
              "<dc:identifier id=\"BookID\" opf:scheme=\"UUID\">urn:uuid:" + id() + "</dc:identifier>\n"
              "<dc:title>UNKNOWN</dc:title>\n"
              "<dc:publisher>Quillworks</dc:publisher>\n"
              "<dc:language>en</dc:language>\n"
              "<meta name=\"schema:accessMode\" content=\"textual\"/>\n"
              "<meta name=\"schema:accessModeSufficient\" content=\"textual\"/>\n"
              "<meta name=\"schema:accessibilityFeature\" content=\"none\"/>\n"
              "<meta name=\"schema:accessibilityHazard\" content=\"none\"/>\n"
              "<meta name=\"schema:accessibilitySummary\" content=\"Nothing in it flashes, moves or makes a sound.\"/>\n"
              "</metadata>\n"
              "<manifest>\n"
              "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>\n"
              "</manifest>\n"
              "<spine toc=\"ncx\">\n"
              "</spine>\n"
              "</package>");
}

// One value added to a new book, and what it adds to the metadata (or must not).
TEST_F(OpfMakerTest, MetadataRules) {
    // The text in present must occur exactly once and the text in absent not at all; an empty
    // string means that the case makes no such claim.
    struct Case {
        std::u16string key, value;
        std::string present, absent;
    };
    // Keys are matched in any letter case. A key kept as a meta entry is normalised to a capital
    // first letter and small letters after it, so KEYWORDS becomes "Keywords" and "foo bar"
    // becomes "Foo bar". A first character outside ASCII stays whole, even one that takes two
    // UTF-16 units, as U+10400 does. Control characters are dropped from values: "a", U+0001, "b",
    // U+001F, "c" comes out as "abc". That literal is split because a hex escape would swallow the
    // letters b and c as digits.
    const std::vector<Case> cases = {
        {u"Author", u"Ann", "<dc:creator opf:role=\"aut\">Ann</dc:creator>", ""},
        {u"PUBLISHER", u"Other", "<dc:publisher>Other</dc:publisher>", "Quillworks"},
        // The language as given; the first one set replaces the default.
        {u"Language", u"pt-BR", "<dc:language>pt-BR</dc:language>", "<dc:language>en<"},
        {u"isbn", u"978-3-16-148410-0", "<dc:identifier opf:scheme=\"ISBN\">978-3-16-148410-0</dc:identifier>", ""},
        {u"Issn", u"1234-5679", "<dc:identifier opf:scheme=\"ISSN\">1234-5679</dc:identifier>", ""},
        {u"DOI", u"10.1000/182", "<dc:identifier opf:scheme=\"DOI\">10.1000/182</dc:identifier>", ""},
        {u"Title", u"Tom & Jerry", "<dc:title>Tom &amp; Jerry</dc:title>", ""},
        // Every other element of the Dublin Core set, in any letter case.
        {u"SUBJECT", u"Cats", "<dc:subject>Cats</dc:subject>", ""},
        {u"Description", u"d", "<dc:description>d</dc:description>", ""},
        {u"contributor", u"c", "<dc:contributor>c</dc:contributor>", ""},
        {u"Coverage", u"c", "<dc:coverage>c</dc:coverage>", ""},
        {u"Creator", u"c", "<dc:creator>c</dc:creator>", "opf:role"},
        {u"Format", u"f", "<dc:format>f</dc:format>", ""},
        {u"Identifier", u"i", "<dc:identifier>i</dc:identifier>", ""},
        {u"Relation", u"r", "<dc:relation>r</dc:relation>", ""},
        {u"Rights", u"r", "<dc:rights>r</dc:rights>", ""},
        {u"Source", u"s", "<dc:source>s</dc:source>", ""},
        {u"Type", u"t", "<dc:type>t</dc:type>", ""},
        {u"Title", u"", "", "dc:title"},
        {u"", u"lost", "", "lost"},
        {u"Title", u"a\x01" u"b\x1F" u"c", "<dc:title>abc</dc:title>", ""},
        // Any other key is no Dublin Core element: an OPF meta entry keeps it, under the
        // normalised key, whether or not it could be an element name.
        {u"Series", u"Coast", "<meta name=\"Series\" content=\"Coast\"/>\n", "<dc:series"},
        {u"KEYWORDS", u"sea, ferry", "<meta name=\"Keywords\" content=\"sea, ferry\"/>\n", "<dc:keywords"},
        {u"Edition", u"2", "<meta name=\"Edition\" content=\"2\"/>\n", "<dc:edition"},
        {u"Update", u"x", "<meta name=\"Update\" content=\"x\"/>\n", "<dc:update"},
        {u"titles", u"x", "<meta name=\"Titles\" content=\"x\"/>\n", "<dc:titles"},
        {u"foo bar", u"v", "<meta name=\"Foo bar\" content=\"v\"/>\n", "<dc:foo"},
        {u"a<b", u"1 & 2", "<meta name=\"A&lt;b\" content=\"1 &amp; 2\"/>\n", "<dc:a"},
        {u"a:b", u"v", "<meta name=\"A:b\" content=\"v\"/>\n", "<dc:a:b"},
        {u"\u00C9dition", u"v", "<meta name=\"\u00C9dition\" content=\"v\"/>\n", "<dc:\u00C9"},
        {u"\U00010400x", u"v", "<meta name=\"\U00010400x\" content=\"v\"/>\n", "<dc:\U00010400"},
    };
    for (const auto& c : cases) {
        book = std::make_shared<epub::epubBook>();
        meta(c.key, c.value);
        const std::string doc = opf();
        const std::string what = platform::toUtf8(c.key + u" = " + c.value);
        // The guard is needed because count() finds an empty string at every position, so an empty
        // expectation would give the document's length plus one.
        if (!c.present.empty()) {
            EXPECT_EQ(count(doc, c.present), 1u) << what << "\n" << doc;
        }
        if (!c.absent.empty()) {
            EXPECT_EQ(count(doc, c.absent), 0u) << what << "\n" << doc;
        }
    }
}

// The same values in an EPUB 3 package: refines in place of the opf attributes, one dc:date,
// URNs for the identifiers that have them; what has no other form is written as in EPUB 2.
TEST_F(OpfMakerTest, Epub3MetadataForms) {
    // The values are added in the order listed, which matters where ids are numbered or where the
    // first value is treated differently from the next.
    struct Case {
        std::vector<std::pair<std::u16string, std::u16string>> values;
        std::string present;
    };
    // Two authors get creator1 and creator2, since each role entry must point to an id of its own;
    // a plain Creator has no role and so needs no id. An ISBN that already starts with the URN
    // prefix, in any case, is not given a second one. Of two dates the first becomes dc:date and
    // the second a dcterms:date entry. "date of creation" maps to dcterms:created, while "Date of
    // birth" has no term of its own and falls back to dcterms:date.
    const std::vector<Case> cases = {
        {{{u"Author", u"Ann"}, {u"author", u"Bob"}},
         "<dc:creator id=\"creator1\">Ann</dc:creator>\n"
         "<meta refines=\"#creator1\" property=\"role\" scheme=\"marc:relators\">aut</meta>\n"
         "<dc:creator id=\"creator2\">Bob</dc:creator>\n"
         "<meta refines=\"#creator2\" property=\"role\" scheme=\"marc:relators\">aut</meta>\n"},
        {{{u"Creator", u"c"}}, "<dc:creator>c</dc:creator>\n"},
        {{{u"isbn", u"978-3-16-148410-0"}}, "<dc:identifier>urn:isbn:978-3-16-148410-0</dc:identifier>\n"},
        {{{u"ISBN", u"URN:ISBN:978-3-16-148410-0"}}, "<dc:identifier>URN:ISBN:978-3-16-148410-0</dc:identifier>\n"},
        {{{u"Issn", u"1234-5679"}}, "<dc:identifier>urn:issn:1234-5679</dc:identifier>\n"},
        {{{u"DOI", u"10.1000/182"}},
         "<dc:identifier id=\"doi1\">10.1000/182</dc:identifier>\n"
         "<meta refines=\"#doi1\" property=\"identifier-type\" scheme=\"onix:codelist5\">06</meta>\n"},
        {{{u"Date", u"2021-03-15"}, {u"Date", u"2022"}},
         "<dc:date>2021-03-15</dc:date>\n<meta property=\"dcterms:date\">2022</meta>\n"},
        {{{u"date of creation", u"2021-03-15"}}, "<meta property=\"dcterms:created\">2021-03-15</meta>\n"},
        {{{u"Date of birth", u"1900"}}, "<meta property=\"dcterms:date\">1900</meta>\n"},
        {{{u"Series", u"Coast"}}, "<meta name=\"Series\" content=\"Coast\"/>\n"},
        {{{u"Rights", u"r"}}, "<dc:rights>r</dc:rights>\n"},
        {{{u"schema:accessibilitySummary", u"Short."}},
         "<meta property=\"schema:accessibilitySummary\">Short.</meta>\n"},
        {{{u"dcterms:conformsTo", u"EPUB Accessibility 1.1 - WCAG 2.1 Level AA"}},
         "<meta property=\"dcterms:conformsTo\">EPUB Accessibility 1.1 - WCAG 2.1 Level AA</meta>\n"},
    };
    for (const auto& c : cases) {
        book = std::make_shared<epub::epubBook>();
        meta(u"EPUBVersion", u"3");
        for (const auto& [key, value] : c.values) meta(key, value);
        const std::string doc = opf();
        EXPECT_EQ(count(doc, c.present), 1u) << platform::toUtf8(c.values.front().first) << "\n" << doc;
        // The accessibility defaults must change form too: a new book has them without any script,
        // so a leftover EPUB 2 entry would show up in every case. Other meta entries with a name,
        // such as Series, remain allowed.
        for (const char* epub2Only : {"opf:", "<meta name=\"schema:"}) EXPECT_EQ(count(doc, epub2Only), 0u) << doc;
    }
}

// dcterms:modified is the reproducible-builds time when one is set, so that the same script gives
// the same package; a malformed one fails as it fails the archive.
TEST_F(OpfMakerTest, Epub3ModifiedTimeFollowsSourceDateEpoch) {
    meta(u"epubversion", u"3");
    {
        // Each setting lives in a block of its own so that it has ended before the next one
        // begins. The expected text runs on into the metadata end tag, which also pins the time as
        // the last entry.
        testsupport::ScopedEnvironment epoch("SOURCE_DATE_EPOCH", "1700000000");
        EXPECT_EQ(count(opf(), "<meta property=\"dcterms:modified\">2023-11-14T22:13:20Z</meta>\n</metadata>"), 1u);
    }
    {
        // This is the first second of year 10000, one past what a four-digit year can show, so the
        // time is held at the last second of 9999.
        testsupport::ScopedEnvironment epoch("SOURCE_DATE_EPOCH", "253402300800");  // year 10000
        EXPECT_EQ(count(opf(), "<meta property=\"dcterms:modified\">9999-12-31T23:59:59Z</meta>"), 1u);
    }
    {
        // Text that is not a number must raise an error that quotes it; falling back to the clock
        // would hide the mistake and make the package differ from run to run.
        testsupport::ScopedEnvironment epoch("SOURCE_DATE_EPOCH", "soon");
        EXPECT_TRUE(testsupport::throwsWith<epub::epubRuntimeException>(
            [&] { opf(); }, "SOURCE_DATE_EPOCH is not a number of seconds: \"soon\": Invalid argument"));
    }
    testsupport::ScopedEnvironment unset("SOURCE_DATE_EPOCH", nullptr);
    const std::time_t before = std::time(nullptr);
    const std::string doc = opf();
    // The 18 skips the searched text itself, 16 characters of property name plus the quote and the
    // bracket. The time that follows is 20 characters long, from the year to the final Z.
    const std::size_t at = doc.find("dcterms:modified\">") + 18;
    // Zeroed first because strptime() sets only the fields its format names.
    std::tm written{};
    ASSERT_NE(strptime(doc.substr(at, 20).c_str(), "%Y-%m-%dT%H:%M:%SZ", &written), nullptr) << doc;
    // timegm() reads the fields as UTC, as the final Z demands; mktime() would shift them by the
    // local time zone. Five seconds allow for a slow run between taking the time and writing the
    // document.
    EXPECT_LE(std::abs(std::difftime(timegm(&written), before)), 5.0) << doc;
}

// The manifest and spine of an EPUB 3 book: the navigation document beside the NCX, out of the
// reading order; the pages' properties as their saved content says.
TEST_F(OpfMakerTest, Epub3ManifestDeclaresTheNavigationDocumentAndWhatPagesHold) {
    meta(u"EPUBVersion", u"3");
    // The properties are the exact attribute text, leading space included, so that an empty string
    // stands for an item with no such attribute.
    struct Page {
        const char* body;
        const char* properties;
    };
    // Only what a page loads makes it remote: an image or a style's url() does, a link does not,
    // and neither does an image with a relative path. An address that starts with two slashes
    // counts as remote as well. Several properties appear once each in alphabetical order,
    // whatever their order in the page; the last case has svg first in the body and last in the
    // list.
    const Page pages[] = {
        {"<p>text</p>", ""},
        {"<math xmlns=\"http://www.w3.org/1998/Math/MathML\"><mi>x</mi></math>", " properties=\"mathml\""},
        {"<svg xmlns=\"http://www.w3.org/2000/svg\"><rect width=\"1\" height=\"1\"/></svg>", " properties=\"svg\""},
        {"<p><img src=\"https://example.org/a.png\" alt=\"\"/></p>", " properties=\"remote-resources\""},
        {"<p style=\"background: url(http://example.org/b.png)\">x</p>", " properties=\"remote-resources\""},
        {"<p><a href=\"https://example.org/\">a link loads nothing</a><img src=\"../Images/x.png\" alt=\"\"/></p>", ""},
        {"<svg xmlns=\"http://www.w3.org/2000/svg\"><text>t</text></svg>"
         "<math xmlns=\"http://www.w3.org/1998/Math/MathML\"/><img src=\"//example.org/c.png\" alt=\"\"/>",
         " properties=\"mathml remote-resources svg\""},
    };
    for (const Page& page : pages) packagetest::addPage(*book, page.body, "t");
    // Has to come before opf(), because the properties are taken from the pages' saved content and
    // not from the documents in memory.
    testsupport::saveResources(*book);
    const std::string doc = opf();
    EXPECT_EQ(count(doc, "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>\n"
                         "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" properties=\"nav\"/>\n"),
              1u)
        << doc;
    for (std::size_t i = 0; i < std::size(pages); ++i) {
        // The first page has no number and the second is Part00002, so index 1 gives 2. The fixed
        // zeros suit a single digit only; a table of more than nine pages would need real padding.
        const std::string name = i == 0 ? "Part.xhtml" : "Part0000" + std::to_string(i + 1) + ".xhtml";
        // The text runs up to the end of the tag, so a property too many fails just as a missing
        // one does.
        EXPECT_EQ(count(doc, "<item id=\"" + name + "\" href=\"Text/" + name +
                                 "\" media-type=\"application/xhtml+xml\"" + pages[i].properties + "/>\n"),
                  1u)
            << pages[i].body << "\n" << doc;
    }
    // The navigation document follows the last of the seven pages and is marked as not linear, so
    // a reader paging through the book does not arrive at it.
    EXPECT_EQ(count(doc, "<itemref idref=\"Part00007.xhtml\"/>\n<itemref idref=\"nav\" linear=\"no\"/>\n</spine>"), 1u)
        << doc;
    EXPECT_EQ(count(doc, "<guide"), 0u);
}

// What the style sheets of an EPUB 3 book load from the net (its fonts) is in the manifest, once
// each, and the sheets that load it say so; a sheet that loads nothing from the net does not.
// The package takes what the import recorded, not what the sheets' text holds.
TEST_F(OpfMakerTest, Epub3ManifestListsTheRemoteFontsOfStyleSheets) {
    meta(u"EPUBVersion", u"3");
    // Every sheet's text names unkept.woff, which no record mentions. If the maker read the text,
    // that address would reach the manifest and c.css would be marked as remote. The cast is
    // unchecked, so the helper is only for files that addResource() turns into an
    // epubFileResource.
    const auto sheet = [this](const std::string& name, std::vector<epub::RemoteReference> remote) {
        auto resource = book->folder().addResource(sourceFile(name, "@font-face{src:url(https://example.org/unkept.woff)}"));
        std::static_pointer_cast<epub::epubFileResource>(resource)->setRemoteReferences(std::move(remote));
    };
    // Both a.css and b.css record f.ttf, which must still give one item, remote-2. The numbers
    // follow the order in which addresses are first met, and the query part of the first address
    // stays in its href.
    sheet("a.css", {{"https://example.org/f.woff?v=1", u"application/font-woff"},
                    {"https://example.org/f.ttf", u"application/x-font-ttf"}});
    sheet("b.css", {{"https://example.org/f.ttf", u"application/x-font-ttf"}});
    sheet("c.css", {});
    const std::string manifest = manifestOf(opf());
    for (const char* line : {
             "<item id=\"a.css\" href=\"Styles/a.css\" media-type=\"text/css\" properties=\"remote-resources\"/>\n",
             "<item id=\"b.css\" href=\"Styles/b.css\" media-type=\"text/css\" properties=\"remote-resources\"/>\n",
             "<item id=\"c.css\" href=\"Styles/c.css\" media-type=\"text/css\"/>\n",
             "<item id=\"remote-1\" href=\"https://example.org/f.woff?v=1\" media-type=\"application/font-woff\"/>\n"
             "<item id=\"remote-2\" href=\"https://example.org/f.ttf\" media-type=\"application/x-font-ttf\"/>\n"})
        EXPECT_EQ(count(manifest, line), 1u) << line << manifest;
    // Two is one mention for each distinct font; a repeated f.ttf or the unkept address would
    // raise it.
    EXPECT_EQ(count(manifest, "example.org"), 2u) << manifest;

    // The same book is written again as EPUB 2, its sheets still holding their records, and now no
    // remote address may be listed.
    meta(u"EPUBVersion", u"2");
    EXPECT_EQ(count(manifestOf(opf()), "example.org"), 0u);
}

TEST_F(OpfMakerTest, DateEventIsTheThirdOfExactlyThreeWords) {
    // Words are split at runs of spaces, and spaces at the end add no word, so "date   of  birth
    // " has three. Two words or four give "publication". The first word need only begin with
    // "date", as DATELINE does, and the event is written in small letters.
    const std::pair<std::u16string, std::string> cases[] = {
        {u"Date", "publication"},
        {u"date of creation", "creation"},
        {u"Date issued", "publication"},
        {u"date   of  birth  ", "birth"},
        {u"Date of last change", "publication"},
        {u"DATELINE of Record", "record"},
    };
    for (const auto& [key, event] : cases) {
        book = std::make_shared<epub::epubBook>();
        meta(key, u"2021-03-15");
        EXPECT_EQ(count(opf(), "<dc:date opf:event=\"" + event + "\">2021-03-15</dc:date>"), 1u)
            << platform::toUtf8(key);
    }
}

TEST_F(OpfMakerTest, CustomIdentifierTakesTheBookIdAndOnlyItsFirstValueCounts) {
    meta(u"customid", u"ABC-123");
    meta(u"CustomID", u"ignored");
    const std::string doc = opf();
    // An XML id may occur only once, and the package's unique-identifier refers to this one. The
    // UUID identifier therefore stays in the document but gives up its id to the custom one.
    EXPECT_EQ(count(doc, "id=\"BookID\""), 1u);
    EXPECT_EQ(count(doc, "<dc:identifier opf:scheme=\"UUID\">urn:uuid:" + id() + "</dc:identifier>\n"
                         "<dc:identifier opf:scheme=\"CustomID\" id=\"BookID\">ABC-123</dc:identifier>\n"),
              1u)
        << doc;
    EXPECT_EQ(count(doc, "ignored"), 0u);
    // The static lookup must choose the same value as the written package, the first of the two,
    // though their keys differ in letter case.
    EXPECT_EQ(epub::epubOPFmaker::uniqueIdentifier(*book), u"ABC-123");
}

TEST_F(OpfMakerTest, XmlIdOfAFileName) {
    // The name is cut at the first character an id cannot hold, here a space, a plus or equals
    // sign, a colon or a bracket, and the extension goes with the rest. A start that XML forbids,
    // such as a hyphen, a dot or a digit, gets an x before it. Letters outside ASCII stay. When
    // the cut leaves nothing, as with "(draft).html", the id is "item".
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"Part00002.xhtml", u"Part00002.xhtml"},
        {u"secimage.jpg", u"secimage.jpg"},
        {u"my page.xhtml", u"my"},
        {u"a+b=c_d:e.html", u"a"},
        {u"a_b-c.d:e.html", u"a_b-c.d"},
        {u"a=b.html", u"a"},
        {u"-notes.html", u"x-notes.html"},
        {u".hidden.html", u"x.hidden.html"},
        {u"960.css", u"x960.css"},
        {u"caf\u00E9 2.html", u"caf\u00E9"},
        {u"(draft).html", u"item"},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(epub::epubOPFmaker::xmlId(name), expected) << platform::toUtf8(name);
}

TEST_F(OpfMakerTest, PageWithAGeneratedIdIsFoundByItsSpineEntry) {
    book->folder().addResource(sourceFile("(draft).html"));
    const std::string doc = opf();
    const std::string generated = "item";
    // The href keeps the full file name, with its brackets percent-encoded; only the id is
    // replaced. The spine has to repeat that id, or its entry would point to no item.
    EXPECT_NE(doc.find("<item id=\"" + generated + "\" href=\"Text/%28draft%29.html\" "
                       "media-type=\"application/xhtml+xml\"/>"),
              std::string::npos)
        << doc;
    EXPECT_NE(doc.find("<itemref idref=\"" + generated + "\"/>"), std::string::npos) << doc;
}

// Names cut to an id already taken, by the NCX or by another file, get a number after it, and
// each spine entry still names its own page.
TEST_F(OpfMakerTest, FilesCutToTheSameIdKeepIdsOfTheirOwn) {
    // "a b" takes a, so "a c" becomes a-2. That in turn is the natural id of "a-2 d", which
    // becomes a-2-2. "ncx notes" is cut to the id of the NCX item and gets ncx-2, while ncx.html
    // needs no cut and keeps its name.
    const char* files[] = {"a b.html", "a c.html", "a-2 d.html", "ncx notes.html", "ncx.html"};
    for (const char* name : files) book->folder().addResource(sourceFile(name));
    const std::string doc = opf();
    const std::string manifest = manifestOf(doc);
    EXPECT_EQ(manifest,
              "<manifest>\n"
              "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>\n"
              "<item id=\"a\" href=\"Text/a%20b.html\" media-type=\"application/xhtml+xml\"/>\n"
              "<item id=\"a-2\" href=\"Text/a%20c.html\" media-type=\"application/xhtml+xml\"/>\n"
              "<item id=\"a-2-2\" href=\"Text/a-2%20d.html\" media-type=\"application/xhtml+xml\"/>\n"
              "<item id=\"ncx-2\" href=\"Text/ncx%20notes.html\" media-type=\"application/xhtml+xml\"/>\n"
              "<item id=\"ncx.html\" href=\"Text/ncx.html\" media-type=\"application/xhtml+xml\"/>\n");
    EXPECT_NE(doc.find("<spine toc=\"ncx\">\n<itemref idref=\"a\"/>\n<itemref idref=\"a-2\"/>\n"
                       "<itemref idref=\"a-2-2\"/>\n<itemref idref=\"ncx-2\"/>\n<itemref idref=\"ncx.html\"/>\n</spine>"),
              std::string::npos)
        << doc;
}

TEST_F(OpfMakerTest, ManifestListsImagesThenPagesWithTheirMediaTypes) {
    // Each image has a different extension because images are stored as secimage plus the
    // extension in small letters: b.JPG ends up as secimage.jpg. Pages keep their names as given,
    // so q.HTML stays in capitals. "my page.xhtml" is added last but expected first among the
    // pages, which shows that the order of adding does not count.
    const char* files[] = {"a.gif", "b.JPG", "c.jpeg", "d.png", "e.svg", "f.bmp", "g.tif", "h.TIFF",
                           "p.xhtml", "q.HTML", "r.htm", "s.xml", "my page.xhtml"};
    for (const char* name : files) book->folder().addResource(sourceFile(name));
    const std::string doc = opf();
    const std::string manifest = manifestOf(doc);
    EXPECT_EQ(manifest,
              "<manifest>\n"
              "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>\n"
              "<item id=\"secimage.bmp\" href=\"Images/secimage.bmp\" media-type=\"image/bmp\"/>\n"
              "<item id=\"secimage.gif\" href=\"Images/secimage.gif\" media-type=\"image/gif\"/>\n"
              "<item id=\"secimage.jpeg\" href=\"Images/secimage.jpeg\" media-type=\"image/jpeg\"/>\n"
              "<item id=\"secimage.jpg\" href=\"Images/secimage.jpg\" media-type=\"image/jpeg\"/>\n"
              "<item id=\"secimage.png\" href=\"Images/secimage.png\" media-type=\"image/png\"/>\n"
              "<item id=\"secimage.svg\" href=\"Images/secimage.svg\" media-type=\"image/svg+xml\"/>\n"
              "<item id=\"secimage.tif\" href=\"Images/secimage.tif\" media-type=\"image/tiff\"/>\n"
              "<item id=\"secimage.tiff\" href=\"Images/secimage.tiff\" media-type=\"image/tiff\"/>\n"
              "<item id=\"my\" href=\"Text/my%20page.xhtml\" media-type=\"application/xhtml+xml\"/>\n"
              "<item id=\"p.xhtml\" href=\"Text/p.xhtml\" media-type=\"application/xhtml+xml\"/>\n"
              "<item id=\"q.HTML\" href=\"Text/q.HTML\" media-type=\"application/xhtml+xml\"/>\n"
              "<item id=\"r.htm\" href=\"Text/r.htm\" media-type=\"application/xhtml+xml\"/>\n"
              "<item id=\"s.xml\" href=\"Text/s.xml\" media-type=\"application/xml\"/>\n");
    // The match covers the spine from start tag to end tag, so an image listed among the pages
    // would fail it. The plain XML file belongs to the reading order although its media type
    // differs.
    EXPECT_NE(doc.find("<spine toc=\"ncx\">\n<itemref idref=\"my\"/>\n<itemref idref=\"p.xhtml\"/>\n"
                       "<itemref idref=\"q.HTML\"/>\n<itemref idref=\"r.htm\"/>\n<itemref idref=\"s.xml\"/>\n</spine>"),
              std::string::npos)
        << doc;
}

TEST_F(OpfMakerTest, UnwritablePathRaisesWithThePath) {
    const std::u16string path = platform::fromUtf8(workDir() + "/missing/content.opf");
    // The error must name the full path, and the maker must not create the missing folder to get
    // round it.
    EXPECT_TRUE(testsupport::throwsWith<epub::epubCantWriteFile>([&] { epub::epubOPFmaker(book, path).make(); },
                                                                  platform::toUtf8(path)));
    EXPECT_FALSE(testsupport::exists(workDir() + "/missing"));
}

}  // namespace
