// What a hostile page can try to pull into a book from outside its folder: every way of
// reaching such a file brings none of its bytes in, says why in one line, and the page stays.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/filesystem/operations.hpp>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/FixturePaths.h"
#include "support/TestSupport.h"
#include "support/ZipEntries.h"
#include "book/epubBook.h"
#include "export/epubExporter.h"
#include "import/epubResourceImportFactory.h"
#include "platform/Strings.h"

namespace {

using testsupport::readFile;
using testsupport::writeFile;

// Every secret file holds this, and so does the environment of the process.
const std::string kSecret = "SECRET-0b7e1c";
const char kEnvironmentName[] = "EPUB_DISCLOSURE_PROBE";

class DisclosureTest : public testsupport::PrivateTempTest {
protected:
    void SetUp() override {
        PrivateTempTest::SetUp();
        const std::string png = readFile(testsupport::fixture("small.png"));
        // Pictures that are pictures, so that nothing but their place refuses them.
        for (const char* name : {"s.png", "s.jpg", "s.gif"}) writeFile(secret() + "/" + name, png + kSecret);
        writeFile(secret() + "/s.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"><desc>" + kSecret + "</desc></svg>");
        writeFile(secret() + "/s.css", "p{color:red}/*" + kSecret + "*/");
        for (const char* name : {"s.ttf", "s.otf", "s.woff"}) writeFile(secret() + "/" + name, kSecret);
        writeFile(secret() + "/page.html", "<html><head><title>S</title></head><body><p>" + kSecret + "</p></body></html>");
        writeFile(secret() + "/id_rsa", "-----BEGIN PRIVATE KEY-----\n" + kSecret + "\n");
        ASSERT_EQ(::chmod((secret() + "/id_rsa").c_str(), 0600), 0);
        ASSERT_EQ(::setenv(kEnvironmentName, kSecret.c_str(), 1), 0);
    }
    void TearDown() override {
        ::unsetenv(kEnvironmentName);
        PrivateTempTest::TearDown();
    }

public:
    // For the vectors' own arrangements.
    std::string work() const { return workDir(); }
    std::string secret() const { return workDir() + "/secret"; }
    std::string site() const { return workDir() + "/site"; }
    void link(const std::string& target, const std::string& name) const {
        ASSERT_EQ(::symlink(target.c_str(), (site() + "/" + name).c_str()), 0) << name;
    }
};

struct Vector {
    const char* name;
    std::string head;  // markup of the page's head, besides its title
    std::string body;  // the body element
    // What the one error line says: the reference as the page wrote it, and why; an empty
    // reference for a vector that is no refusal (a link merely loses its target).
    std::string reference;
    std::string why;
    std::function<void(DisclosureTest&)> arrange = {};
    const char* resourceRoot = nullptr;  // relative to the work folder; "/" for the whole system
};

TEST_F(DisclosureTest, NoVectorBringsAnOutsideFileIn) {
    const std::string outside = "outside the page's folder";
    const std::string outsideRoots = "outside the page's folder and the book's resource roots";
    const std::string abs = secret();
    const auto inBody = [](const std::string& markup) { return "<body>" + markup + "</body>"; };
    const std::vector<Vector> vectors = {
        {"img, picture", "", inBody("<p><img src=\"../secret/s.png\" alt=\"\" /></p>"), "../secret/s.png", outside},
        {"img, JPEG", "", inBody("<p><img src=\"../secret/s.jpg\" alt=\"\" /></p>"), "../secret/s.jpg", outside},
        {"img, GIF", "", inBody("<p><img src=\"../secret/s.gif\" alt=\"\" /></p>"), "../secret/s.gif", outside},
        {"img, SVG", "", inBody("<p><img src=\"../secret/s.svg\" alt=\"\" /></p>"), "../secret/s.svg", outside},
        {"img, a page", "", inBody("<p><img src=\"../secret/page.html\" alt=\"\" /></p>"), "../secret/page.html", outside},
        {"img, absolute path", "", inBody("<p><img src=\"" + abs + "/s.png\" alt=\"\" /></p>"), abs + "/s.png", outside},
        {"img, file: URL", "", inBody("<p><img src=\"file://" + abs + "/s.png\" alt=\"\" /></p>"), "file://" + abs + "/s.png",
         outside},
        {"img, escaped dots", "", inBody("<p><img src=\"%2e%2e/secret/s.png\" alt=\"\" /></p>"), "%2e%2e/secret/s.png", outside},
        {"img, escaped slash", "", inBody("<p><img src=\"..%2Fsecret%2Fs.png\" alt=\"\" /></p>"), "..%2Fsecret%2Fs.png",
         "an escaped \"/\" inside a file name"},
        {"url(), escaped slash", "", inBody("<p style=\"background:url(..%2Fsecret%2Fs.png)\">x</p>"),
         "..%2Fsecret%2Fs.png", "an escaped \"/\" inside a file name"},
        {"img, xlink:href", "", inBody("<p><img xlink:href=\"../secret/s.png\" alt=\"\" /></p>"), "../secret/s.png", outside},
        {"style sheet link", "<link rel=\"stylesheet\" href=\"../secret/s.css\" />", inBody("<p>x</p>"), "../secret/s.css",
         outside},
        {"alternate style sheet", "<link rel=\"alternate stylesheet\" title=\"b\" href=\"../secret/s.css\" />",
         inBody("<p>x</p>"), "../secret/s.css", outside},
        {"@import in a style element", "<style type=\"text/css\">@import \"../secret/s.css\";</style>", inBody("<p>x</p>"),
         "../secret/s.css", outside},
        {"url() in a style element, absolute", "<style type=\"text/css\">p{background:url(" + abs + "/s.png)}</style>",
         inBody("<p>x</p>"), abs + "/s.png", outside},
        {"style attribute", "", inBody("<p style=\"background:url(../secret/s.png)\">x</p>"), "../secret/s.png", outside},
        {"font", "<style type=\"text/css\">@font-face{font-family:f;src:url(../secret/s.ttf)}</style>", inBody("<p>x</p>"),
         "../secret/s.ttf", outside},
        {"OpenType font", "<style type=\"text/css\">@font-face{font-family:f;src:url(../secret/s.otf)}</style>",
         inBody("<p>x</p>"), "../secret/s.otf", outside},
        {"WOFF font", "<style type=\"text/css\">@font-face{font-family:f;src:url(../secret/s.woff)}</style>",
         inBody("<p>x</p>"), "../secret/s.woff", outside},
        {"body background", "", "<body background=\"../secret/s.png\"><p>x</p></body>", "../secret/s.png", outside},
        {"table background", "", inBody("<table background=\"../secret/s.png\"><tr><td>x</td></tr></table>"), "", ""},
        {"a sheet of the page's own that climbs out", "<link rel=\"stylesheet\" href=\"css/own.css\" />", inBody("<p>x</p>"),
         "../../secret/s.png", outside,
         [](DisclosureTest& t) { writeFile(t.site() + "/css/own.css", "p{background:url(../../secret/s.png)}"); }},
        {"link to a private key behind logo.jpg", "", inBody("<p><img src=\"logo.jpg\" alt=\"\" /></p>"), "logo.jpg", outside,
         [](DisclosureTest& t) { t.link(t.secret() + "/id_rsa", "logo.jpg"); }},
        {"link to the environment behind env.png", "", inBody("<p><img src=\"env.png\" alt=\"\" /></p>"), "env.png", outside,
         [](DisclosureTest& t) { t.link("/proc/self/environ", "env.png"); }},
        {"the environment, with the whole system as a root", "", inBody("<p><img src=\"env.png\" alt=\"\" /></p>"), "env.png",
         "a file of the system, not of the page", [](DisclosureTest& t) { t.link("/proc/self/environ", "env.png"); },
         "/"},
        {"link to a style sheet", "<link rel=\"stylesheet\" href=\"style.css\" />", inBody("<p>x</p>"), "style.css", outside,
         [](DisclosureTest& t) { t.link(t.secret() + "/s.css", "style.css"); }},
        {"link to a folder", "", inBody("<p><img src=\"pics/s.png\" alt=\"\" /></p>"), "pics/s.png", outside,
         [](DisclosureTest& t) { t.link(t.secret(), "pics"); }},
        {"outside another root", "", inBody("<p><img src=\"../secret/s.png\" alt=\"\" /></p>"), "../secret/s.png", outsideRoots,
         [](DisclosureTest& t) { writeFile(t.work() + "/other/x", ""); }, "other"},
        {"link between pages", "", inBody("<p><a href=\"../secret/page.html\">s</a></p>"), "", ""},
        {"object and frame", "", inBody("<p><object data=\"../secret/s.svg\" type=\"image/svg+xml\">o</object></p>"), "", ""},
    };
    for (const Vector& v : vectors) {
        SCOPED_TRACE(v.name);
        boost::filesystem::remove_all(site());
        const std::string page = site() + "/page.html";
        writeFile(page, "<html xmlns:xlink=\"http://www.w3.org/1999/xlink\"><head><title>P</title>" + v.head +
                            "</head>" + v.body + "</html>");
        if (v.arrange) v.arrange(*this);
        auto book = std::make_shared<epub::epubBook>();
        if (v.resourceRoot)
            book->addMetadata(u"ResourceRoot", platform::fromUtf8(v.resourceRoot[0] == '/' ? std::string(v.resourceRoot)
                                                                                          : workDir() + "/" + v.resourceRoot));
        epubImport::epubResourceImportFactory factory;
        epubImport::epubResourceImporter* importer = factory.createImporter(platform::fromUtf8(page));
        ASSERT_NO_THROW(importer->importInto(book, u""));
        std::vector<std::string> problems;
        for (const auto& problem : importer->problems()) problems.push_back(platform::toUtf8(problem));
        if (v.reference.empty()) {
            EXPECT_EQ(problems, std::vector<std::string>{});
        } else {
            EXPECT_EQ(problems.size(), 1u);
            for (const std::string& problem : problems) {
                EXPECT_EQ(problem.find(page + ": "), 0u) << problem;
                EXPECT_NE(problem.find(" \"" + v.reference + "\" left out: " + v.why), std::string::npos) << problem;
            }
        }

        const std::string target = workDir() + "/book.epub";
        epub::epubExporter(platform::fromUtf8(target), book).exportBook();
        bool hasPage = false;
        for (const auto& entry : testsupport::readArchive(target)) {
            EXPECT_EQ(entry.data.find(kSecret), std::string::npos) << entry.name;
            hasPage = hasPage || entry.name == "OEBPS/Text/Part.xhtml";
        }
        EXPECT_TRUE(hasPage);
        ::unlink(target.c_str());
    }
}

}  // namespace
