// One small page per fault that real document sets have, all imported into one book, each checked
// in the saved page, and the book checked by epubcheck.
#include <regex>

#include "ImportedPages.h"
#include "book/epubBook.h"
#include "book/epubHtmlResource.h"
#include "core/epubExceptions.h"
#include "platform/Strings.h"
#include "support/Commands.h"
#include "support/FixturePaths.h"
#include "support/TestSupport.h"
#include "support/SavedResources.h"
#include "support/ZipEntries.h"

namespace {

using testsupport::readFile;
using testsupport::writeFile;

std::string page(const std::string& head, const std::string& body) {
    return "<html><head>" + head + "</head><body>" + body + "</body></html>";
}

class FaultyPagesTest : public testsupport::PrivateTempTest {};

TEST_F(FaultyPagesTest, EveryFaultGivesAValidPageOrAddsNothing) {
    const std::string png = readFile(testsupport::fixture("small.png"));
    writeFile(workDir() + "/good.png", png);
    struct Case {
        const char* name;
        std::string file;
        std::string bytes;
        std::string title;                  // given to the import
        std::string failure;                // after the path; empty: imported
        std::vector<std::string> contains;  // in the saved page
        std::vector<std::string> lacks;
    };
    const std::vector<Case> cases = {
        {"Windows-1252 with meta charset", "cp1252.html",
         page("<meta charset=\"windows-1252\"><title>Gr\xF6\xDF" "e</title>", "<p>f\xFCr \x93" "caf\xE9\x94 \x80</p>"), "", "",
         {"<title>Gr\xC3\xB6\xC3\x9F" "e</title>", "f\xC3\xBCr \xE2\x80\x9C" "caf\xC3\xA9\xE2\x80\x9D \xE2\x82\xAC",
          "encoding=\"UTF-8\""},
         {"windows-1252", "\xEF\xBF\xBD"}},
        {"UTF-16 with BOM", "utf16.html",
         testsupport::utf16("\xEF\xBB\xBF" + page("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-16\"/><title>Wide</title>", "<p>Gr\xC3\xBC\xC3\x9F" "e \xE6\xB5\xB7</p>"), false), "", "",
         {"<title>Wide</title>", "charset=utf-8", "Gr\xC3\xBC\xC3\x9F" "e \xE6\xB5\xB7"}, {"utf-16"}},
        {"ESC from a manual-page converter", "esc.html",
         page("<title>Man</title>", "<pre>\x1B[1mls\x1B[0m - list</pre>"), "", "", {"[1mls[0m - list"}, {"\x1B"}},
        {"one missing image and one good", "missing.html",
         page("<title>Missing</title>", "<p>Text <img src=\"gone.png\" alt=\"gone\"/> <img src=\"good.png\" alt=\"good\"/></p>"),
         "", "", {"Text gone <img", "../Images/secimage.png"}, {"gone.png"}},
        {"http: image", "remote.html",
         page("<title>Remote</title>", "<p>See <img src=\"http://example.org/a.png\" alt=\"the chart\"/></p>"), "", "",
         {"See the chart"}, {"example.org", "<img"}},
        {"data: PNG", "data.html",
         page("<title>Data</title>", "<p><img src=\"data:image/png;base64," + testsupport::base64(png) + "\" alt=\"d\"/></p>"), "",
         "", {"src=\"../Images/secimage00002.png\""}, {"data:"}},
        {"no title", "untitled.html", page("", "<p>Words only</p>"), "Given title", "", {"<title>Given title</title>"}, {}},
        {"prefixed XHTML", "prefixed.xhtml",
         "<?xml version=\"1.0\" encoding=\"utf-8\"?><x:html xmlns:x=\"http://www.w3.org/1999/xhtml\"><x:head>"
         "<x:title>Prefixed</x:title></x:head><x:body><x:h1>Chapter</x:h1><x:p>Para<x:br/>graph</x:p></x:body></x:html>",
         "", "", {"<title>Prefixed</title>", "Chapter</h1>", "Para<br/>"}, {"x:"}},
        {"a PNG", "picture.png", png, "Picture", "", {"<title>Picture 9</title>", "src=\"../Images/secimage00003.png\""}, {}},
        {"a BMP", "scan.bmp", "BM\x36\0\0\0", "Scan", ": an image type an EPUB 2 book cannot carry without a fallback", {}, {}},
        {"a binary file named .html", "binary.html", png, "", ": not a text file (it holds NUL bytes)", {}, {}},
        {"an unknown encoding", "klingon.html", page("<meta charset=\"x-klingon\">", "<p>x</p>"), "",
         ": unknown encoding \"X-KLINGON\"", {}, {}},
    };
    auto book = std::make_shared<epub::epubBook>();
    book->addMetadata(u"title", u"Faults");
    std::vector<std::string> savedAs;  // the page file each case became, or empty
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const std::string path = workDir() + "/" + k.file;
        writeFile(path, k.bytes);
        const std::size_t pagesBefore = book->folder().pageCount();
        std::string failure;
        try {
            plugintest::importFile(book, path, k.title);
        } catch (const epub::epubRuntimeException& e) {
            failure = platform::toUtf8(e.message());
        }
        EXPECT_EQ(failure, k.failure.empty() ? "" : path + k.failure);
        EXPECT_EQ(book->folder().pageCount(), pagesBefore + (k.failure.empty() ? 1 : 0));
        const std::size_t count = book->folder().pageCount();
        savedAs.push_back(k.failure.empty() ? (count == 1 ? "Part.xhtml" : "Part" + std::string(5 - std::to_string(count).size(), '0') + std::to_string(count) + ".xhtml") : "");
    }
    const std::string target = workDir() + "/faults.epub";
    plugintest::exportBook(book, target);
    const auto archive = testsupport::readArchive(target);
    std::size_t entries = 0;
    for (const auto& entry : archive) entries += entry.name.back() != '/';
    EXPECT_EQ(entries, 4u + 9u + 3u);  // mimetype, container, OPF, NCX; nine pages; three images
    for (std::size_t i = 0; i < cases.size(); ++i) {
        if (savedAs[i].empty()) continue;
        SCOPED_TRACE(cases[i].name);
        std::string saved;
        for (const auto& entry : archive)
            if (entry.name == "OEBPS/Text/" + savedAs[i]) saved = entry.data;
        ASSERT_FALSE(saved.empty()) << savedAs[i];
        for (const std::string& wanted : cases[i].contains) EXPECT_NE(saved.find(wanted), std::string::npos) << wanted << "\n" << saved;
        for (const std::string& unwanted : cases[i].lacks) EXPECT_EQ(saved.find(unwanted), std::string::npos) << unwanted << "\n" << saved;
    }
    for (const auto& entry : archive)
        if (entry.name == "OEBPS/toc.ncx") {
            EXPECT_NE(entry.data.find("Given title"), std::string::npos) << entry.data;
        }

    const std::string jar = "/usr/share/java/epubcheck.jar";
    if (!testsupport::haveCommand("test -f " + jar + " && command -v java")) {
        ADD_FAILURE() << "epubcheck is not installed";
        return;
    }
    const auto result = testsupport::runCommand("java -jar " + jar + " '" + target + "'");
    EXPECT_NE(result.output.find("Messages: 0 fatals / 0 errors / 0 warnings / 0 infos"), std::string::npos)
        << result.output;
}

// Broken input imports what the cleaning can repair, a file of NUL bytes is refused, and the
// book stays saveable and exports.
TEST_F(FaultyPagesTest, BrokenInputImportsWhatCanBeRepairedAndTheBookStaysSaveable) {
    std::string garbage;
    for (int i = 0; i < 4096; ++i) garbage.push_back(static_cast<char>((i * 7919 + 13) % 256));
    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"unclosed tags", "<html><body><div><p>one<p>two<table><tr><td>cell<b><i>deep"},
        {"stray closing tags", "</p></div><p>text</span></body></html></html>"},
        {"binary garbage", garbage},
        {"empty file", ""},
        {"only a NUL", std::string(1, '\0')},
        {"invalid UTF-8", "<p>\xC3\x28 \xFF\xFE</p>"},
    };
    auto book = std::make_shared<epub::epubBook>();
    std::size_t imported = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const std::string path = workDir() + "/broken.html";
        writeFile(path, k.bytes);
        std::string failure = "no error";
        try {
            plugintest::importFile(book, path);
        } catch (const epub::epubCantReadFile& e) {
            failure = "epubCantReadFile: " + platform::toUtf8(e.message());
        }
        EXPECT_TRUE(failure == "no error" ||
                    failure == "epubCantReadFile: " + path + ": not a text file (it holds NUL bytes)")
            << failure;
        if (failure == "no error") ++imported;
    }
    EXPECT_EQ(book->folder().pageCount(), imported);
    testsupport::saveResources(*book);
    const auto pages = book->folder().pages(false);
    for (const auto& p : *pages)
        EXPECT_EQ(readFile(platform::toUtf8(p->fullPath())).compare(0, 3, "\xEF\xBB\xBF"), 0)
            << platform::toUtf8(p->fileName());
    const std::string target = workDir() + "/broken.epub";
    EXPECT_NO_THROW(plugintest::exportBook(book, target));
    EXPECT_EQ(readFile(target).compare(0, 4, "PK\x03\x04"), 0);
}

}  // namespace
