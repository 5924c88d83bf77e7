// Pages with their style sheets and what those reach: each file copied once, loops and unreadable files ended.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ImportTestHelpers.h"
#include "book/epubBook.h"
#include "book/epubFileResource.h"
#include "core/epubExceptions.h"
#include "import/epubResourceImportFactory.h"
#include "support/TestSupport.h"

namespace {

using namespace importtest;
using testsupport::readFile;
using testsupport::writeFile;

std::string pageLinking(const std::string& sheet, const std::string& body = "<p>x</p>") {
    return "<html><head><title>Page</title><link rel=\"stylesheet\" href=\"" + sheet +
           "\" /></head><body>" + body + "</body></html>";
}

class WholeBookImportTest : public testsupport::PrivateTempTest {
protected:
    std::shared_ptr<epub::epubBook> book = std::make_shared<epub::epubBook>();

    // Writes the files (relative to the work folder) and returns the full path of `page`.
    std::string write(const std::map<std::string, std::string>& files, const std::string& page = "set/page.html") {
        for (const auto& f : files) writeFile(workDir() + "/" + f.first, f.second);
        return workDir() + "/" + page;
    }
    std::string styleOf(const std::string& name) {
        return readFile(contentFile(*book, "Styles/" + name));
    }
    std::vector<std::string> sheetLinks(const std::string& pageName = "Part.xhtml") {
        std::vector<std::string> hrefs;
        for (auto* link : elements(*page(*book, pageName)->document(), u"link")) hrefs.push_back(attribute(link, u"href"));
        return hrefs;
    }
};

// @import loops, a sheet importing itself, and references to files that cannot be read or that
// the book cannot hold: every sheet is in the book once, and only readable files are copied. The
// sheets sit beside the page's folder, which the script names as a resource root.
TEST_F(WholeBookImportTest, LoopsAndUnreadableFilesEndWithEverySheetOnce) {
    book->addMetadata(u"ResourceRoot", platform::fromUtf8(workDir()));
    const std::string page = write({
        {"set/page.html", pageLinking("../css/a.css")},
        {"css/a.css", "@import \"b.css\";\n@import url(a.css);\np{background:url(../pics/p.png)}"},
        {"css/b.css", "@import url('a.css');\n@import 'missing.css';\n"
                      "q{background:url(nowhere.png)} r{background:url(../css)} s{cursor:url(x.cur)}\n"
                      "t{background:url(../../../../../../../../etc/nothing-here.png)}\n"
                      "u{background:url(\"http://example.org/remote.png\")}"},
        {"css/x.cur", "cursor"},
        {"pics/p.png", testsupport::namedContent("p.png")},
    });
    // Each file left out is reported, once, naming the page, the reference and why.
    const std::string noSuch = "\" left out: no such file", unknown = "\" left out: not a picture, font or style sheet the book knows by its extension";
    EXPECT_EQ(importFile(book, page), (std::vector<std::string>{page + ": style sheet \"missing.css" + noSuch,
                                                               page + ": image \"nowhere.png" + noSuch,
                                                               page + ": file \"../css" + unknown,
                                                               page + ": file \"x.cur" + unknown,
                                                               page + ": image \"../../../../../../../../etc/nothing-here.png" + noSuch,
                                                               page + ": style sheet \"" + workDir() + "/css/b.css\": 1 remote reference left out, "
                                                                      "which the book may not load from the net: \"http://example.org/remote.png\""}));
    EXPECT_EQ(contents(*book), (std::vector<std::string>{"Images/secimage.png", "Styles/a.css", "Styles/b.css",
                                                        "Text/Part.xhtml"}));
    EXPECT_EQ(sheetLinks(), (std::vector<std::string>{"../Styles/a.css"}));
    EXPECT_EQ(styleOf("a.css"), "@import url(\"../Styles/b.css\");\n@import url(\"../Styles/a.css\");\n"
                                "p{background:url(\"../Images/secimage.png\")}");
    EXPECT_EQ(styleOf("b.css"), "@import url(\"../Styles/a.css\");\n\n"
                                "q{background:none} r{background:none} s{cursor:none}\n"
                                "t{background:none}\n"
                                "u{background:none}");

    // A second page linking the same sheet by another path finds it in the book.
    importFile(book, write({{"set/sub/other.html", pageLinking("../../css/../css/b.css")}}, "set/sub/other.html"));
    EXPECT_EQ(sheetLinks("Part00002.xhtml"), (std::vector<std::string>{"../Styles/b.css"}));
    EXPECT_EQ(contents(*book).size(), 5u);
}

// A link to a style sheet that cannot be read, or that is not in a local file, goes with its
// element, the first reported; the page stays.
TEST_F(WholeBookImportTest, UnreadableStyleSheetLinksAreRemoved) {
    const std::string locked = workDir() + "/set/locked.css";
    write({{"set/locked.css", "p{}"}});
    ::chmod(locked.c_str(), 0);
    const bool readable = readFile(locked).size() > 0;  // root reads any file
    struct Case {
        std::string sheet;
        std::string why;  // what the report says after the reference; "" for no report
    };
    const Case cases[] = {
        {"absent.css", "no such file"},
        {"./", "outside the page's folder"},
        {"page.html", "not a style sheet the book knows by its extension"},
        {"locked.css", ""},  // the reason is the system's, and root reads it anyway
        {"https://example.org/remote.css", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        const std::string& sheet = c.sheet;
        SCOPED_TRACE(sheet);
        book = std::make_shared<epub::epubBook>();
        const std::string source = write({{"set/page.html", pageLinking(sheet)}});
        const auto problems = importFile(book, source);
        if (sheet == "locked.css" && readable) continue;
        if (sheet == "locked.css") {
            ASSERT_EQ(problems.size(), 1u);
            EXPECT_EQ(problems.front().rfind(source + ": style sheet \"locked.css\" left out: ", 0), 0u) << problems.front();
        } else if (c.why.empty()) {
            EXPECT_EQ(problems, std::vector<std::string>{});
        } else {
            EXPECT_EQ(problems, std::vector<std::string>{source + ": style sheet \"" + sheet + "\" left out: " + c.why});
        }
        EXPECT_TRUE(sheetLinks().empty());
        EXPECT_EQ(contents(*book), (std::vector<std::string>{"Text/Part.xhtml"}));
    }
}

// A book may not load from the net what it does not carry: remote references of style sheets,
// style elements and style attributes go like those to files the book cannot hold, in one line
// per sheet; data: URIs and places in the page stay.
TEST_F(WholeBookImportTest, RemoteReferencesOfStylesGoWithOneLinePerSheet) {
    std::string many;
    for (int i = 0; i < 7; ++i) many += "p" + std::to_string(i) + "{background:url(http://example.org/" + std::to_string(i) + ".png)} ";
    const std::string source = write({
        {"set/page.html", "<html><head><title>P</title><link rel=\"stylesheet\" href=\"a.css\" />"
                          "<style type=\"text/css\">@import url(\"https://example.org/r.css\");\n"
                          "q{background:url(//example.org/q.png)} r{filter:url(#f)}</style></head>"
                          "<body><p style=\"background: url('HTTP://example.org/s.png')\">x</p></body></html>"},
        {"set/a.css", "@font-face{font-family:F;src:url(https://fonts.example.org/f.woff2?v=1) format('woff2')}\n"
                      "@import 'b.css';\nt{background:url(data:image/png;base64,AAAA)}"},
        {"set/b.css", many},
    });
    epubImport::epubResourceImportFactory factory;
    epubImport::epubResourceImporter* importer = factory.createImporter(platform::fromUtf8(source));
    importer->importInto(book, u"");
    std::vector<std::string> problems;
    for (const auto& problem : importer->problems()) problems.push_back(platform::toUtf8(problem));
    const std::string set = workDir() + "/set/";
    const std::string lost = " left out, which the book may not load from the net: ";
    EXPECT_EQ(problems, (std::vector<std::string>{
                            source + ": the page's style: 3 remote references" + lost +
                                "\"https://example.org/r.css\", \"//example.org/q.png\", \"HTTP://example.org/s.png\"",
                            source + ": style sheet \"" + set + "a.css\": 1 remote reference" + lost +
                                "\"https://fonts.example.org/f.woff2?v=1\"",
                            source + ": style sheet \"" + set + "b.css\": 7 remote references" + lost +
                                "\"http://example.org/0.png\", \"http://example.org/1.png\", \"http://example.org/2.png\", "
                                "\"http://example.org/3.png\", \"http://example.org/4.png\", \u2026"}));
    auto* document = page(*book, "Part.xhtml")->document();
    const std::string style = text(elements(*document, u"style").front());
    EXPECT_EQ(style.find("example.org"), std::string::npos) << style;
    EXPECT_NE(style.find("r{filter:url(#f)}"), std::string::npos) << style;
    EXPECT_EQ(styleOf("a.css"), "@font-face{font-family:F;src:none format('woff2')}\n"
                                "@import url(\"../Styles/b.css\");\nt{background:url(data:image/png;base64,AAAA)}");
    EXPECT_EQ(styleOf("b.css").find("example.org"), std::string::npos);
}

// An EPUB 3 book may load the fonts of its style sheets from the net, and nothing else they name;
// a page's own style text loads nothing from the net.
TEST_F(WholeBookImportTest, AnEpub3BookKeepsTheRemoteFontsOfStyleSheetsOnly) {
    book->setVersion(u"3");
    importFile(book, write({{"set/page.html", "<html><head><title>P</title><link rel=\"stylesheet\" href=\"a.css\"/>"
                                              "<style>@font-face{src:url(https://example.org/g.woff)}</style></head>"
                                              "<body><p>x</p></body></html>"},
                            {"set/a.css", "@font-face{src:url(https://example.org/f.woff)}\n"
                                          "p{background:url(https://example.org/p.png)}"}}));
    EXPECT_EQ(styleOf("a.css"), "@font-face{src:url(https://example.org/f.woff)}\np{background:none}");
    const std::string style = text(elements(*page(*book, "Part.xhtml")->document(), u"style").front());
    EXPECT_NE(style.find("@font-face{src:none}"), std::string::npos) << style;
}

// What a style sheet keeps of its remote references its copy records, in its order, with the media
// type of the file its path names (the query and fragment aside): only the fonts of an EPUB 3 book,
// and none that a rule browsers ignore names, since that rule is not in the copy.
TEST_F(WholeBookImportTest, AStyleSheetRecordsTheRemoteFontsItKeeps) {
    using Record = std::vector<std::pair<std::string, std::string>>;
    const auto recordOf = [this](const std::string& name) {
        Record record;
        const auto resources = book->folder().allResources();
        for (const auto& resource : *resources)
            if (platform::toUtf8(resource->relativePath()) == "Styles/" + name)
                for (const auto& reference : dynamic_cast<epub::epubFileResource&>(*resource).remoteReferences())
                    record.emplace_back(reference.url, platform::toUtf8(reference.mediaType));
        return record;
    };
    const std::map<std::string, std::string> files = {
        {"set/page.html", pageLinking("a.css")},
        {"set/a.css", "@import url(b.css);\n"
                      "@font-face{src:url(https://example.org/f.woff?v=1#x) format('woff'), url(//example.org/f.otf)}\n"
                      ".1x{background:url(https://example.org/gone.woff)}\n"
                      "p{background:url(https://example.org/p.png)} q{font-family:url(https://example.org/f.otf)}"},
        {"set/b.css", "@font-face{src:url(\"https://example.org/b.ttf\")}"}};
    book->setVersion(u"3");
    importFile(book, write(files));
    // A font named without a scheme is the one the web page loaded, in the copy as in the record.
    EXPECT_EQ(recordOf("a.css"), (Record{{"https://example.org/f.woff?v=1#x", "application/font-woff"},
                                         {"https://example.org/f.otf", "application/vnd.ms-opentype"},
                                         {"https://example.org/f.otf", "application/vnd.ms-opentype"}}));
    EXPECT_EQ(recordOf("b.css"), (Record{{"https://example.org/b.ttf", "application/x-font-ttf"}}));
    EXPECT_EQ(styleOf("a.css").find("gone.woff"), std::string::npos);
    EXPECT_NE(styleOf("a.css").find("url(https://example.org/f.woff?v=1#x) format('woff'), "
                                    "url(\"https://example.org/f.otf\")}"),
              std::string::npos)
        << styleOf("a.css");

    book = std::make_shared<epub::epubBook>();
    importFile(book, write(files));
    EXPECT_EQ(recordOf("a.css"), Record{});
    EXPECT_EQ(recordOf("b.css"), Record{});
}

// Style elements and style attributes reach files like style sheets do.
TEST_F(WholeBookImportTest, StyleElementsAndAttributesBringTheirFiles) {
    const std::string source = write({
        {"set/page.html", "<html><head><title>P</title><style type=\"text/css\">@import \"s.css\";\n"
                          "body{background:url(p.png)}</style></head>"
                          "<body><p style=\"background: url(p.png)\">x</p><img src=\"p.png\" alt=\"\" /></body></html>"},
        {"set/s.css", "@font-face{src:url(f.woff2) format('woff2'), url(f.woff) format('woff'), url(f.otf)}"},
        {"set/p.png", testsupport::namedContent("p.png")},
        {"set/f.woff2", "woff2"},
        {"set/f.woff", "woff"},
        {"set/f.otf", "otf"},
    });
    importFile(book, source);
    EXPECT_EQ(contents(*book), (std::vector<std::string>{"Fonts/f.otf", "Fonts/f.woff", "Fonts/f.woff2", "Images/secimage.png",
                                                        "Styles/s.css", "Text/Part.xhtml"}));
    auto* document = page(*book, "Part.xhtml")->document();
    const std::string style = text(elements(*document, u"style").front());
    EXPECT_NE(style.find("@import url(\"../Styles/s.css\");"), std::string::npos) << style;
    EXPECT_NE(style.find("body{background:url(\"../Images/secimage.png\")}"), std::string::npos) << style;
    EXPECT_EQ(style.find("p.png"), std::string::npos) << "cleaning keeps the style attribute's rule here: " << style;
    EXPECT_EQ(styleOf("s.css"), "@font-face{src:url(\"../Fonts/f.woff2\") format('woff2'), url(\"../Fonts/f.woff\") "
                                "format('woff'), url(\"../Fonts/f.otf\")}");
}

// References are read as CSS reads them: escapes decoded in every form of url(), strings and
// comments passed over.
TEST_F(WholeBookImportTest, EscapedReferencesBringTheirFiles) {
    const std::string source = write({
        {"set/page.html", "<html><head><title>P</title><style type=\"text/css\">"
                          "p{background:url(\"\\61 .png\")} q{background:url(\\62 .png)} "
                          "r{content:\"url(c.png)\"} /* url(c.png) */</style></head><body><p>x</p></body></html>"},
        {"set/a.png", testsupport::namedContent("a.png")},
        {"set/b.png", testsupport::namedContent("b.png")},
        {"set/c.png", testsupport::namedContent("c.png")},
    });
    importFile(book, source);
    EXPECT_EQ(contents(*book), (std::vector<std::string>{"Images/secimage.png", "Images/secimage00002.png", "Text/Part.xhtml"}));
    const std::string style = text(elements(*page(*book, "Part.xhtml")->document(), u"style").front());
    EXPECT_NE(style.find("p{background:url(\"../Images/secimage.png\")} q{background:url(\"../Images/secimage00002.png\")}"),
              std::string::npos) << style;
    EXPECT_EQ(readFile(contentFile(*book, "Images/secimage.png")), testsupport::namedContent("a.png"));
}

}  // namespace
