#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ImportTestHelpers.h"
#include "book/epubBook.h"
#include "core/epubExceptions.h"
#include "export/epubExporter.h"
#include "book/epubHtmlResource.h"
#include "import/epubHtmlResourceImport.h"
#include "support/TestSupport.h"

namespace {

using namespace importtest;
using testsupport::readFile;
using testsupport::writeFile;

std::string pageWithBody(const std::string& body) {
    return "<html><head><title>Page</title></head><body>" + body + "</body></html>";
}

class HtmlImportTest : public testsupport::PrivateTempTest {
protected:
    std::shared_ptr<epub::epubBook> book = std::make_shared<epub::epubBook>();

    // Writes files (relative to the work folder) and returns the full path of the first.
    std::string write(const std::map<std::string, std::string>& files) {
        for (const auto& f : files) writeFile(workDir() + "/" + f.first, f.second);
        return workDir() + "/" + files.begin()->first;
    }
    std::string html(const std::string& relative, const std::string& bytes) {
        return write({{relative, bytes}});
    }
    std::vector<std::string> imageReferences(const char16_t* name = u"src") {
        std::vector<std::string> out;
        for (auto* img : elements(*page(*book, "Part.xhtml")->document(), u"img"))
            out.push_back(attribute(img, name));
        return out;
    }
};

TEST_F(HtmlImportTest, ImagesAreCopiedOncePerReferenceInReferenceOrder) {
    const std::string a = readFile(fixture("small.jpg"));
    const std::string c = readFile(fixture("tiny.jpg"));
    const std::string png = readFile(fixture("small.png"));
    struct Case {
        const char* name;
        std::map<std::string, std::string> files;  // besides the page, relative to its folder
        std::string body;
        std::vector<std::string> srcs;             // of the img elements, in document order
        std::map<std::string, std::string> copies;  // book file -> expected bytes
    };
    const std::vector<Case> cases = {
        {"escaped space", {{"pics/a b.jpg", a}}, "<img src=\"pics/a%20b.jpg\" alt=\"x\" />",
         {"../Images/secimage.jpg"}, {{"Images/secimage.jpg", a}}},
        {"plus stays a plus", {{"a+b.jpg", a}}, "<img src=\"a+b.jpg\" />",
         {"../Images/secimage.jpg"}, {{"Images/secimage.jpg", a}}},
        {"same reference twice", {{"a.jpg", a}},
         "<p><img src=\"a.jpg\" /></p><div><img src=\"a.jpg\" /></div>",
         {"../Images/secimage.jpg", "../Images/secimage.jpg"}, {{"Images/secimage.jpg", a}}},
        {"copies follow the reference text", {{"a.jpg", a}, {"c.jpg", c}},
         "<img src=\"c.jpg\" /><img src=\"a.jpg\" />",
         {"../Images/secimage00002.jpg", "../Images/secimage.jpg"},
         {{"Images/secimage.jpg", a}, {"Images/secimage00002.jpg", c}}},
        {"one name per extension", {{"a.jpg", a}, {"b.png", png}},
         "<img src=\"b.png\" /><img src=\"a.jpg\" />",
         {"../Images/secimage.png", "../Images/secimage.jpg"},
         {{"Images/secimage.jpg", a}, {"Images/secimage.png", png}}},
        {"two texts for one file", {{"a.jpg", a}}, "<img src=\"a.jpg\" /><img src=\"./a.jpg\" />",
         {"../Images/secimage.jpg", "../Images/secimage.jpg"}, {{"Images/secimage.jpg", a}}},
        {"two files of one name", {{"a.jpg", a}, {"other/a.jpg", c}},
         "<img src=\"a.jpg\" /><img src=\"other/a.jpg\" /><img src=\"other/../a.jpg\" />",
         {"../Images/secimage.jpg", "../Images/secimage00002.jpg", "../Images/secimage.jpg"},
         {{"Images/secimage.jpg", a}, {"Images/secimage00002.jpg", c}}},
        {"parent folder", {{"../shared/a.jpg", a}}, "<img src=\"../shared/a.jpg\" />",
         {"../Images/secimage.jpg"}, {{"Images/secimage.jpg", a}}},
        {"no images", {}, "<p>Text only</p>", {}, {}},
        // A page file named like the book's own pages keeps its bytes under a name of its own.
        {"page file as an image", {{"Part.xhtml", "<p>copied as it is</p>"}},
         "<img src=\"Part.xhtml\" />", {"../Text/Part00002.xhtml"},
         {{"Text/Part00002.xhtml", "<p>copied as it is</p>"}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        book = std::make_shared<epub::epubBook>();
        const std::string folder = std::string("case") + std::to_string(&k - &cases[0]) + "/page";
        for (const auto& f : k.files) writeFile(workDir() + "/" + folder + "/" + f.first, f.second);
        importFile(book, html(folder + "/chapter.html", pageWithBody(k.body)), "Title");
        EXPECT_EQ(imageReferences(), k.srcs);
        std::vector<std::string> expected{"Text/Part.xhtml"};
        for (const auto& copy : k.copies) {
            expected.push_back(copy.first);
            EXPECT_EQ(readFile(contentFile(*book, copy.first)), copy.second) << copy.first;
        }
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(contents(*book), expected);
    }
}

TEST_F(HtmlImportTest, APageFileReferencedAsAnImageKeepsItsBytesAndCountsAsAPage) {
    write({{"notes.xhtml", "<p>not cleaned</p>"}, {"p.jpg", readFile(fixture("small.jpg"))}});
    importFile(book, html("page.html", pageWithBody("<img src=\"notes.xhtml\" />")));
    importFile(book, workDir() + "/p.jpg", "Photo");
    EXPECT_EQ(imageReferences(), std::vector<std::string>{"../Text/notes.xhtml"});
    EXPECT_EQ(page(*book, "notes.xhtml")->document(), nullptr);
    EXPECT_EQ(titleOf(*page(*book, "Part00002.xhtml")->document()), "Photo 3");
    book->saveResources();
    EXPECT_EQ(readFile(contentFile(*book, "Text/notes.xhtml")), "<p>not cleaned</p>");
}

// The new reference is a URL: a file name with "%", "#" or a space is escaped as in the
// manifest, so the reference names the file copied in and no other.
TEST_F(HtmlImportTest, AReferenceToAPageFileWithAnOddNameIsAUrl) {
    write({{"100%.html", "a"}, {"a#b c.xhtml", "b"}, {"caf\xC3\xA9.htm", "c"}});
    importFile(book, html("page.html", pageWithBody("<p><img src=\"100%25.html\" alt=\"\" />"
                                                    "<img src=\"a%23b%20c.xhtml\" alt=\"\" />"
                                                    "<img src=\"caf\xC3\xA9.htm\" alt=\"\" /></p>")));
    EXPECT_EQ(imageReferences(), (std::vector<std::string>{"../Text/100%25.html", "../Text/a%23b%20c.xhtml",
                                                           "../Text/caf%C3%A9.htm"}));
    EXPECT_EQ(readFile(contentFile(*book, "Text/a#b c.xhtml")), "b");
}

TEST_F(HtmlImportTest, OtherAttributesAndTheHtmlTitleStay) {
    write({{"a.jpg", readFile(fixture("small.jpg"))}});
    importFile(book,
               html("page.html", "<html><head><title>Own title</title></head><body>"
                                 "<p><a href=\"other.html\">link</a>"
                                 "<img src=\"a.jpg\" alt=\"A photo\" width=\"10\" /></p></body></html>"),
               "Given title");
    auto* document = page(*book, "Part.xhtml")->document();
    EXPECT_EQ(titleOf(*document), "Own title");
    auto images = elements(*document, u"img");
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(attribute(images[0], u"alt"), "A photo");
    EXPECT_EQ(attribute(images[0], u"width"), "10");
    EXPECT_EQ(attribute(elements(*document, u"a").at(0), u"href"), "other.html");
}

TEST_F(HtmlImportTest, XlinkHrefIsUsedAndRewrittenWhenThereIsNoSrc) {
    write({{"a.png", readFile(fixture("small.png"))}});
    const std::string path = html(
        "page.xhtml",
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:xlink=\"http://www.w3.org/1999/xlink\">"
        "<head><title>X</title></head><body><p><img xlink:href=\"a.png\" alt=\"\" /></p></body></html>");
    importFile(book, path);
    EXPECT_EQ(imageReferences(u"xlink:href"), std::vector<std::string>{"../Images/secimage.png"});
    EXPECT_FALSE(elements(*page(*book, "Part.xhtml")->document(), u"img")[0]->hasAttribute(u"src"));
    EXPECT_EQ(contents(*book), (std::vector<std::string>{"Images/secimage.png", "Text/Part.xhtml"}));
}

TEST_F(HtmlImportTest, AnEscapeInThePagesOwnFolderIsNotDecoded) {
    // The folder really is called "100%41"; decoding it would look in "100A".
    write({{"100%41/a.jpg", readFile(fixture("small.jpg"))}});
    importFile(book, html("100%41/page.html", pageWithBody("<img src=\"a.jpg\" />")));
    EXPECT_EQ(imageReferences(), std::vector<std::string>{"../Images/secimage.jpg"});
}

TEST_F(HtmlImportTest, ReferencesLongerThanAnyFixedBufferAreDecodedWhole) {
    std::string folder, escaped;
    for (int i = 0; i < 12; ++i) {
        const std::string part = "folder number " + std::to_string(i) + std::string(40, 'x');
        folder += part + "/";
        escaped += "folder%20number%20" + std::to_string(i) + std::string(40, 'x') + "/";
    }
    ASSERT_GT(folder.size(), 600u);
    write({{folder + "a b.jpg", readFile(fixture("small.jpg"))}});
    importFile(book, html("page.html", pageWithBody("<img src=\"" + escaped + "a%20b.jpg\" />")));
    EXPECT_EQ(imageReferences(), std::vector<std::string>{"../Images/secimage.jpg"});
    EXPECT_EQ(platform::toUtf8(epubImport::epubHtmlResourceImport::unescapePath(
                  platform::fromUtf8(escaped + "a%20b.jpg"))),
              folder + "a b.jpg");
}

// The exception an import raises, as "type: message".
std::string failureOf(const std::function<void()>& run) {
    try {
        run();
        return "no error";
    } catch (const epub::epubCantFindFile& e) {
        return "epubCantFindFile: " + platform::toUtf8(e.message());
    } catch (const epub::epubCantReadFile& e) {
        return "epubCantReadFile: " + platform::toUtf8(e.message());
    } catch (const epub::epubRuntimeException& e) {
        return "epubRuntimeException: " + platform::toUtf8(e.message());
    } catch (const epub::epubCantCreateEpub& e) {
        return std::string("epubCantCreateEpub: ") + e.what();
    }
}

TEST_F(HtmlImportTest, FailuresKeepThePageAsPlaceholderAndTheImagesCopiedBefore) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> files;
        std::string body;
        std::string failure;  // "{dir}" stands for the page's folder
        std::vector<std::string> contents;
    };
    const std::string jpeg = readFile(fixture("small.jpg"));
    const std::vector<Case> cases = {
        // The empty reference names the page's folder itself, which has no extension.
        {"no reference", {}, "<img alt=\"none\" />", "epubRuntimeException: Can't copy file",
         {"Text/Part.xhtml"}},
        {"web address", {}, "<img src=\"http://example.com/pics/a.png\" />",
         "epubCantFindFile: {dir}/http://example.com/pics/a.png", {"Text/Part.xhtml"}},
        {"data URI", {}, "<img src=\"data:image/png;base64,iVBORw0KGgo=\" />",
         "epubCantFindFile: {dir}/data:image/png;base64,iVBORw0KGgo=", {"Text/Part.xhtml"}},
        {"missing after a copied one", {{"a.jpg", jpeg}},
         "<img src=\"z.jpg\" /><img src=\"a.jpg\" />", "epubCantFindFile: {dir}/z.jpg",
         {"Images/secimage.jpg", "Text/Part.xhtml"}},
        {"extension the book does not take", {{"doc.pdf", "%PDF-1.4"}}, "<img src=\"doc.pdf\" />",
         "epubRuntimeException: Can't copy file", {"Text/Part.xhtml"}},
        {"escaped NUL", {{"a.png", "x"}, {"a.png%00.jpg", jpeg}}, "<img src=\"a.png%00.jpg\" />",
         "no error", {"Images/secimage.jpg", "Text/Part.xhtml"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        book = std::make_shared<epub::epubBook>();
        const std::string dir = workDir() + "/case" + std::to_string(&k - &cases[0]);
        for (const auto& f : k.files) writeFile(dir + "/" + f.first, f.second);
        writeFile(dir + "/page.html", pageWithBody(k.body));
        std::string failure = k.failure;
        if (failure.find("{dir}") != std::string::npos) failure.replace(failure.find("{dir}"), 5, dir);
        EXPECT_EQ(failureOf([&] { importFile(book, dir + "/page.html"); }), failure);
        EXPECT_EQ(contents(*book), k.contents);
        if (k.failure == "no error") continue;
        EXPECT_EQ(page(*book, "Part.xhtml")->document(), nullptr);
        book->saveResources();
        EXPECT_EQ(readFile(contentFile(*book, "Text/Part.xhtml")), "PLACEHOLDER");
    }
}

TEST_F(HtmlImportTest, AnUnreadablePageAddsNothing) {
    writeFile(workDir() + "/folder.html/inside", "x");
    for (const std::string& path : {workDir() + "/missing.html", workDir() + "/folder.html"}) {
        EXPECT_EQ(failureOf([&] { importFile(book, path); }), "epubCantReadFile: " + path);
        EXPECT_TRUE(contents(*book).empty());
    }
}

TEST_F(HtmlImportTest, TextEncodingsAndEntities) {
    const std::string cafe = "Caf\xC3\xA9";
    struct Case {
        const char* name;
        std::string file;
        std::string bytes;
        std::string title;
        std::string bodyText;  // must appear in the body's text
    };
    const std::vector<Case> cases = {
        {"byte-order mark", "bom.html",
         "\xEF\xBB\xBF<html><head><title>" + cafe + "</title></head><body><p>x</p></body></html>",
         cafe, "x"},
        {"declares Latin-1", "latin.html",
         "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">"
         "<title>" + cafe + "</title></head><body><p>" + cafe + "</p></body></html>",
         cafe, cafe},
        {"XML declaration of another encoding", "decl.xhtml",
         "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n"
         "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>" + cafe +
             "</title></head><body><p>" + cafe + "</p></body></html>",
         cafe, cafe},
        {"entities", "entities.html",
         pageWithBody("<p>caf&eacute; &copy;&nbsp;2024 &mdash; &lt;tag&gt; &amp; &#x263A;</p>"), "Page",
         "caf\xC3\xA9 \xC2\xA9\xC2\xA0" "2024 \xE2\x80\x94 <tag> & \xE2\x98\xBA"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        book = std::make_shared<epub::epubBook>();
        importFile(book, html(k.file, k.bytes));
        auto* document = page(*book, "Part.xhtml")->document();
        ASSERT_TRUE(document);
        EXPECT_EQ(titleOf(*document), k.title);
        EXPECT_NE(text(elements(*document, u"body").at(0)).find(k.bodyText), std::string::npos)
            << text(elements(*document, u"body").at(0));
    }
}

TEST_F(HtmlImportTest, PlainTextBecomesParagraphs) {
    importFile(book, html("notes.txt", "Shopping list\n\nbread, milk & eggs\n"));
    auto* document = page(*book, "Part.xhtml")->document();
    ASSERT_TRUE(document);
    std::string paragraphs;
    for (auto* p : elements(*document, u"p")) paragraphs += text(p) + "|";
    EXPECT_NE(paragraphs.find("Shopping list"), std::string::npos) << paragraphs;
    EXPECT_NE(paragraphs.find("bread, milk & eggs"), std::string::npos) << paragraphs;
}

TEST_F(HtmlImportTest, BrokenInputImportsWhatCanBeRepairedAndTheBookStaysSaveable) {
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
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const std::string failure = failureOf([&] { importFile(book, html("broken.html", k.bytes)); });
        EXPECT_TRUE(failure == "no error" ||
                    failure == "epubCantCreateEpub: Tidy html import is impossible")
            << failure;
    }
    EXPECT_EQ(book->folder().pageCount(), cases.size());
    book->saveResources();
    const auto pages = book->folder().pages(false);
    for (const auto& p : *pages) {
        const std::string saved = readFile(platform::toUtf8(p->fullPath()));
        EXPECT_TRUE(saved == "PLACEHOLDER" || saved.compare(0, 3, "\xEF\xBB\xBF") == 0)
            << platform::toUtf8(p->fileName());
    }
    const std::string target = workDir() + "/broken.epub";
    EXPECT_NO_THROW(epub::epubExporter(platform::fromUtf8(target), book).exportBook());
    EXPECT_EQ(readFile(target).compare(0, 4, "PK\x03\x04"), 0);
}

TEST_F(HtmlImportTest, ALargePageImports) {
    std::string bytes = "<html><head><title>Big</title></head><body>";
    const std::string paragraph = "<p>Lorem ipsum dolor sit amet, <b>consectetur</b> adipiscing elit.</p>\n";
    while (bytes.size() < 10u * 1024 * 1024) bytes += paragraph;
    bytes += "</body></html>";
    importFile(book, html("big.html", bytes));
    auto* document = page(*book, "Part.xhtml")->document();
    ASSERT_TRUE(document);
    EXPECT_EQ(titleOf(*document), "Big");
    EXPECT_GT(elements(*document, u"p").size(), 100000u);
}

TEST_F(HtmlImportTest, FileBytesAreReadUnchanged) {
    const std::string bytes = std::string("\xEF\xBB\xBF<p>\r\nline\0after NUL\r\n", 22) + "\x1A end";
    EXPECT_EQ(epubImport::epubHtmlResourceImport::readFileBytes(
                  platform::fromUtf8(html("raw.html", bytes))),
              bytes);
    EXPECT_EQ(epubImport::epubHtmlResourceImport::readFileBytes(
                  platform::fromUtf8(html("empty.html", ""))),
              "");
}

TEST_F(HtmlImportTest, NothingIsLeftBehind) {
    write({{"a.jpg", readFile(fixture("small.jpg"))}});
    importFile(book, html("ok.html", pageWithBody("<img src=\"a.jpg\" />")));
    EXPECT_THROW(importFile(book, html("bad.html", pageWithBody("<img src=\"none.jpg\" />"))),
                 epub::epubCantFindFile);
    book.reset();
    EXPECT_TRUE(tempEntries().empty());
}

}  // namespace
