// Real pages in the encodings and forms people have: debian-handbook pages converted by iconv
// to Latin-1, Windows-1252 and UTF-16, and manual pages converted to HTML, imported into one
// book that epubcheck then reads.
#include <boost/filesystem.hpp>
#include <map>
#include <regex>
#include <sstream>

#include "ImportedPages.h"
#include "book/epubBook.h"
#include "book/epubHtmlResource.h"
#include "platform/Strings.h"
#include "support/Commands.h"
#include "support/TestSupport.h"

namespace {

using testsupport::readFile;
using testsupport::writeFile;

const std::string kHandbook = "/usr/share/doc/debian-handbook/html/";
const char* const kPages[] = {"de-DE/foreword.html", "de-DE/sect.debian-internals.html", "fr-FR/foreword.html",
                              "fr-FR/sect.apt-get.html", "es-ES/sect.kali.html"};
const char* const kManualPages[] = {"ls", "tar", "grep"};

std::string quoted(const std::string& text) { return "'" + text + "'"; }

// Title and body text of the page the book added last, as the page saves them.
std::string textOfLastPage(epub::epubBook& book) {
    const auto page = book.folder().pages(true)->back();
    if (!page->document()) return "<no document>";
    const std::string saved = page->savedBytes().value_or("");
    return plugintest::textOf(saved, "title") + "\n" + plugintest::textOf(saved, "body") + "\n";
}

class RealPagesTest : public testsupport::PrivateTempTest {
protected:
    std::shared_ptr<epub::epubBook> book = std::make_shared<epub::epubBook>();

    std::string import(const std::string& path) {
        plugintest::importFile(book, path);
        return textOfLastPage(*book);
    }
};

TEST_F(RealPagesTest, ConvertedHandbookPagesAndManualPagesKeepEveryLetter) {
    if (!testsupport::haveCommand("command -v iconv && test -d " + kHandbook)) GTEST_SKIP() << "no iconv or handbook";
    struct Variant {
        const char* name;
        const char* to;        // iconv's target
        const char* declared;  // what the page then says of itself; null: nothing
    };
    const Variant variants[] = {
        {"latin1", "ISO-8859-1//TRANSLIT", "ISO-8859-1"},
        {"cp1252", "WINDOWS-1252//TRANSLIT", "windows-1252"},
        {"cp1252-undeclared", "WINDOWS-1252//TRANSLIT", nullptr},
        {"utf16", "UTF-16", "UTF-8"},  // the byte-order mark decides
    };
    book->addMetadata(u"title", u"Real pages");
    std::size_t compared = 0;
    for (const char* name : kPages) {
        const std::string source = kHandbook + name;
        if (!testsupport::exists(source)) continue;
        for (const Variant& v : variants) {
            SCOPED_TRACE(std::string(name) + " as " + v.name);
            const std::string dir = workDir() + "/" + v.name + "/" + std::to_string(compared);
            boost::filesystem::create_directories(dir);
            // What the page says of its encoding, as the variant has it.
            const std::string declaration = v.declared ? std::string(v.declared) : std::string();
            const std::string retagged = dir + "/retagged.html";
            std::string text = readFile(source);
            text = std::regex_replace(text, std::regex("encoding=\"UTF-8\""),
                                      v.declared ? "encoding=\"" + declaration + "\"" : std::string());
            text = std::regex_replace(text, std::regex("charset=UTF-8"), v.declared ? "charset=" + declaration : "x=y");
            writeFile(retagged, text);
            const std::string converted = dir + "/page.html";
            const std::string expected = dir + "/expected.html";
            ASSERT_EQ(std::system(("iconv -f UTF-8 -t " + std::string(v.to) + " " + quoted(retagged) + " > " +
                                   quoted(converted)).c_str()), 0);
            // The same letters as UTF-8, transliterated as the conversion did, declared as UTF-8.
            const std::string from = std::string(v.to).substr(0, std::string(v.to).find('/'));
            ASSERT_EQ(std::system(("iconv -f " + from + " -t UTF-8 " + quoted(converted) + " | sed 's/" +
                                   (v.declared ? declaration : std::string("x=y")) + "/UTF-8/' > " + quoted(expected))
                                      .c_str()), 0);
            const std::string want = import(expected);
            const std::string got = import(converted);
            EXPECT_EQ(got, want);
            EXPECT_EQ(got.find("\xEF\xBF\xBD"), std::string::npos);
            EXPECT_GT(got.size(), 500u);
            ++compared;
        }
    }
    EXPECT_GT(compared, 0u);

    // Manual pages: as HTML from pandoc, and as the terminal formatter's text (overstrikes, BS
    // characters and all) in a pre element, as simple converters leave it.
    const bool havePandoc = testsupport::haveCommand("command -v pandoc");
    const bool haveGroff = testsupport::haveCommand("command -v groff");
    for (const char* command : kManualPages) {
        const std::string manual = "/usr/share/man/man1/" + std::string(command) + ".1.gz";
        if (!testsupport::exists(manual)) continue;
        SCOPED_TRACE(command);
        if (havePandoc) {
            const std::string html = workDir() + "/" + command + ".html";
            ASSERT_EQ(std::system(("zcat " + manual + " | pandoc -f man -t html -s -o " + quoted(html) + " 2>/dev/null").c_str()), 0);
            EXPECT_NE(import(html).find("NAME"), std::string::npos);
        }
        if (haveGroff) {
            const std::string pre = workDir() + "/" + command + "-tty.html";
            ASSERT_EQ(std::system(("(echo '<html><head><title>" + std::string(command) + "</title></head><body><pre>'; zcat " +
                                   manual + " | groff -Tutf8 -man 2>/dev/null | sed 's/&/\\&amp;/g; s/</\\&lt;/g'; "
                                   "echo '</pre></body></html>') > " + quoted(pre)).c_str()), 0);
            ASSERT_NE(readFile(pre).find('\b'), std::string::npos);
            const std::string text = import(pre);
            EXPECT_EQ(text.find('\b'), std::string::npos);
            EXPECT_GT(text.size(), 1000u);
        }
    }

    const std::string target = workDir() + "/real.epub";
    plugintest::exportBook(book, target);
    if (const char* keep = std::getenv("REAL_PAGES_BOOK")) boost::filesystem::copy_file(target, keep, boost::filesystem::copy_option::overwrite_if_exists);
    const std::string jar = "/usr/share/java/epubcheck.jar";
    if (!testsupport::haveCommand("test -f " + jar + " && command -v java")) return;
    const auto result = testsupport::runCommand("java -jar " + jar + " " + quoted(target));
    std::map<std::string, int> codes;
    std::istringstream lines(result.output);
    const std::regex message(R"(^(ERROR|FATAL|WARNING)\((\w+-\d+)\))");
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (std::regex_search(line, match, message)) ++codes[match[1].str() + " " + match[2].str()];
    }
    std::string summary;
    for (const auto& code : codes) summary += code.first + ": " + std::to_string(code.second) + "\n";
    RecordProperty("epubcheck", summary);
    // What this test is about: every page is in the book, parses, and is no placeholder.
    EXPECT_EQ(codes.count("FATAL RSC-016"), 0u) << summary;
    EXPECT_EQ(codes.count("ERROR RSC-016"), 0u) << summary;
}

}  // namespace
