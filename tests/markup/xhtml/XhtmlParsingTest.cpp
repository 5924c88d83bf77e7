#include "markup/xhtml/XhtmlParsing.h"

#include <gtest/gtest.h>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/util/TranscodingException.hpp>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "core/epubExceptions.h"
#include "markup/html/MarkupCleaning.h"
#include "markup/xml/XhtmlEntities.h"
#include "markup/xml/XhtmlSerializing.h"
#include "support/TestSupport.h"

using namespace xercesc;

namespace {

const char xhtml11Doctype[] =
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" "
    "\"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">";

const char imagePageTemplate[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
    "<head><title>image</title></head><body></body></html>";

DOMElement* firstElement(DOMDocument& document, const char16_t* tag) {
    DOMNodeList* list = document.getElementsByTagName(tag);
    return list->getLength() ? static_cast<DOMElement*>(list->item(0)) : nullptr;
}

std::u16string textOf(DOMDocument& document, const char16_t* tag) {
    DOMElement* element = firstElement(document, tag);
    return element ? epub::fromXml(element->getTextContent()) : u"<missing>";
}

// Parses; null when the parser refused the text, with its reason in `error`. Nothing is
// printed either way: a failure is the caller's to report.
epub::DocumentPtr parseQuietly(const std::string& text, std::string& error) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    epub::DocumentPtr document;
    try {
        document = epub::parseXhtml(text);
        EXPECT_TRUE(document && document->getDocumentElement());
    } catch (const epub::epubMarkupError& e) {
        error = e.what();
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    return document;
}

// What a page that stays malformed is refused with.
const std::regex notXml("the cleaned page is no XML document: .+ \\(line [0-9]+, column [0-9]+\\)");

class XhtmlParsingTest : public testsupport::PrivateTempTest {
protected:
    struct BodyCase {
        const char* body;
        const char16_t* text;  // of the page's p element
    };
    // Each body, followed by a heading, parses with the paragraph text given and the heading kept.
    void expectParagraphTexts(const std::vector<BodyCase>& cases) {
        for (const auto& c : cases) {
            const std::string page = std::string("<html><head><title>t</title></head><body>") + c.body +
                                     "<h1>After</h1></body></html>";
            std::string output;
            epub::DocumentPtr document = parseQuietly(page, output);
            ASSERT_TRUE(document) << c.body << "\n" << output;
            EXPECT_EQ(textOf(*document, u"p"), c.text) << c.body;
            EXPECT_EQ(textOf(*document, u"h1"), u"After") << c.body;
        }
    }
};

TEST_F(XhtmlParsingTest, EntityDeclarationsAreTheThreeXhtmlSetsWithCrLf) {
    const std::string text(epub::xhtmlEntityDeclarations, epub::xhtmlEntityDeclarationsSize);
    ASSERT_EQ(text.size(), std::strlen(epub::xhtmlEntityDeclarations));

    std::vector<std::string> names;
    const std::regex general("<!ENTITY ([A-Za-z0-9]+)\\s");
    for (std::sregex_iterator it(text.begin(), text.end(), general), end; it != end; ++it)
        names.push_back((*it)[1]);
    ASSERT_EQ(names.size(), 253u);
    EXPECT_EQ(names.front(), "nbsp");
    EXPECT_EQ(names[95], "yuml");
    EXPECT_EQ(names.back(), "euro");
    ASSERT_EQ(epub::xhtmlEntityCount, names.size());
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(names[i], epub::xhtmlEntityNames[i]);

    for (const char* set : {"lat1", "symbol", "special"}) {
        const std::string declaration = std::string("\"xhtml-") + set + ".ent\" >\r\n";
        EXPECT_NE(text.find(declaration), std::string::npos) << set;
        EXPECT_EQ(text.find(std::string("\r\n%xhtml-") + set + ";"), std::string::npos) << set;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        ASSERT_LT(static_cast<unsigned char>(text[i]), 0x80u) << "at " << i;
        if (text[i] == '\n') {
            ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "bare LF at " << i;
        }
    }
}

TEST_F(XhtmlParsingTest, CleanMarkupWrapsBareTextInAnXhtml11Page) {
    const std::string cleaned = epub::cleanMarkup("Hello");
    EXPECT_EQ(cleaned.rfind("<?xml", 0), 0u) << cleaned;
    EXPECT_NE(cleaned.find(xhtml11Doctype), std::string::npos) << cleaned;
    EXPECT_EQ(cleaned.find("Strict"), std::string::npos) << cleaned;
    EXPECT_EQ(cleaned.find("\r"), std::string::npos);
    EXPECT_EQ(cleaned.find("meta name=\"generator\""), std::string::npos);
    EXPECT_TRUE(std::regex_search(cleaned, std::regex("<body>\\s*<p>Hello</p>\\s*</body>"))) << cleaned;
}

TEST_F(XhtmlParsingTest, CleanMarkupReplacesWhateverDoctypeTheInputNames) {
    for (const char* doctype :
         {"", "<!DOCTYPE html>",
          "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
          "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">",
          "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">"}) {
        const std::string cleaned =
            epub::cleanMarkup(std::string(doctype) + "<html><head><title>t</title></head><body><p>x</p></body></html>");
        EXPECT_NE(cleaned.find(xhtml11Doctype), std::string::npos) << doctype << "\n" << cleaned;
        EXPECT_EQ(cleaned.find("<!DOCTYPE"), cleaned.rfind("<!DOCTYPE")) << cleaned;
    }
}

TEST_F(XhtmlParsingTest, CleanMarkupPrefixesTheStyleClassesItMakes) {
    const std::string cleaned = epub::cleanMarkup("<p><font color=\"red\">red</font></p>");
    EXPECT_TRUE(std::regex_search(cleaned, std::regex("class=\"sec[^\"]*\""))) << cleaned;
}

TEST_F(XhtmlParsingTest, ImagePageTemplateGivesTitleAndEmptyBody) {
    std::string output;
    epub::DocumentPtr document = parseQuietly(imagePageTemplate, output);
    ASSERT_TRUE(document);
    EXPECT_EQ(output, "");
    EXPECT_EQ(textOf(*document, u"title"), u"image");
    DOMElement* body = firstElement(*document, u"body");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->getFirstElementChild(), nullptr);
    EXPECT_EQ(epub::fromXml(body->getTextContent()).find_first_not_of(u" \n"), std::u16string::npos);
    EXPECT_EQ(epub::fromXml(document->getDocumentElement()->getNamespaceURI()), u"http://www.w3.org/1999/xhtml");
}

TEST_F(XhtmlParsingTest, NamedReferencesGiveTheirCharacters) {
    std::string output;
    epub::DocumentPtr document =
        parseQuietly("<h1>Caf&eacute; &copy; a&nbsp;b &euro;</h1><p>&lt;&amp;&gt;&quot;&apos; &#233;&#xE9; &hearts;</p>", output);
    ASSERT_TRUE(document);
    EXPECT_EQ(output, "");
    EXPECT_EQ(textOf(*document, u"h1"), u"Caf\u00E9 \u00A9 a\u00A0b \u20AC");
    EXPECT_EQ(textOf(*document, u"p"), u"<&>\"' \u00E9\u00E9 \u2665");
}

// Whatever the document type names, nothing is read from outside: a local DTD that would
// declare the entity differently is never consulted, and unreachable ones do not matter.
TEST_F(XhtmlParsingTest, NeverReadsAnExternalDtd) {
    const std::string local = workDir() + "/local.dtd";
    testsupport::writeFile(local, "<!ENTITY eacute \"LEAKED\"><!ENTITY secret \"LEAKED\">");
    for (const std::string& systemId :
         {"file://" + local, local, std::string("http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd"),
          std::string("http://example.invalid/none.dtd")}) {
        const std::string page = "<?xml version=\"1.0\"?><!DOCTYPE html SYSTEM \"" + systemId +
                                 "\"><html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>t</title></head>"
                                 "<body><p>Caf&eacute; &secret;</p></body></html>";
        std::string output;
        epub::DocumentPtr document = parseQuietly(page, output);
        ASSERT_TRUE(document) << systemId;
        EXPECT_EQ(output, "") << systemId;
        EXPECT_EQ(textOf(*document, u"p"), u"Caf\u00E9 &secret;") << systemId;
    }
}

// Tidy passes ampersands on as written; those that start no declared reference stay text.
TEST_F(XhtmlParsingTest, StrayAmpersandsAndUnknownReferencesStayAsText) {
    const struct {
        const char* markup;
        const char16_t* text;
    } cases[] = {
        {"<p>&foo;</p>", u"&foo;"},
        {"<p>AT&T</p>", u"AT&T"},
        {"<p>Tom & Jerry</p>", u"Tom & Jerry"},
        {"<p>&eacute &amp;eacute;</p>", u"\u00E9 &eacute;"},
        {"<p>&#; &#x; &#xZZ; &eacute-x;</p>", u"&#; &#x; &#xZZ; &eacute-x;"},
        {"<p>x&</p>", u"x&"},
    };
    for (const auto& c : cases) {
        std::string output;
        epub::DocumentPtr document = parseQuietly(c.markup, output);
        ASSERT_TRUE(document) << c.markup << "\n" << output;
        EXPECT_EQ(textOf(*document, u"p"), c.text) << c.markup;
    }

    std::string output;
    epub::DocumentPtr document = parseQuietly("<p title='R&D &foo;'>x</p>", output);
    ASSERT_TRUE(document);
    EXPECT_EQ(epub::fromXml(firstElement(*document, u"p")->getAttribute(u"title")), u"R&D &foo;");
}

TEST_F(XhtmlParsingTest, CommentsAndScriptsKeepTheirAmpersands) {
    const std::string cleaned =
        epub::cleanMarkup("<p>x</p><script>if (a && b &foo;) go();</script><!-- R&D -->");
    EXPECT_NE(cleaned.find("if (a && b &foo;) go();"), std::string::npos) << cleaned;
    EXPECT_NE(cleaned.find("<!-- R&D -->"), std::string::npos) << cleaned;
    std::string output;
    EXPECT_TRUE(parseQuietly("<p>x</p><script>if (a && b) go();</script><!-- R&D -->", output));
}

// SVG and MathML in an HTML page parse into their own namespaces, with their names as they
// spell them and the xlink prefix bound; what follows them is the page's again.
TEST_F(XhtmlParsingTest, SvgAndMathMlParseIntoTheirNamespaces) {
    const struct {
        const char* body;
        const char* written;  // in the parsed page written out
    } cases[] = {
        {"<p>a<math id=\"x\"/>b</p>", "<p>a<math xmlns=\"http://www.w3.org/1998/Math/MathML\" id=\"x\"/>b</p>"},
        {"<p><math id=\"a\"><math id=\"b\"/></math></p>",
         "<p><math xmlns=\"http://www.w3.org/1998/Math/MathML\" id=\"a\"><math id=\"b\"/></math></p>"},
        {"<p><!-- <math id=\"x\" /></math> -->x</p>", "<!-- <math id=\"x\" /></math> -->x"},
        {"<p><svg viewbox=\"0 0 1 1\"><use xlink:href=\"#c\"/><script>a < b</script></svg></p>",
         "<p><svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 1 1\"><use "
         "xmlns:xlink=\"http://www.w3.org/1999/xlink\" xlink:href=\"#c\"/></svg></p>"},
    };
    for (const auto& c : cases) {
        const std::string page = std::string("<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>t</title>"
                                             "</head><body>") + c.body + "<h1>After</h1></body></html>";
        std::string output;
        epub::DocumentPtr document = parseQuietly(page, output);
        ASSERT_TRUE(document) << c.body << "\n" << output;
        EXPECT_EQ(textOf(*document, u"h1"), u"After") << c.body;
        const std::string written = epub::serializeDocument(*document);
        EXPECT_NE(written.find(c.written), std::string::npos) << written;
    }
}

// Word's HTML wraps list numbers and images in marked sections; the page parses, with what lies
// between the markers, and a CDATA section stays.
TEST_F(XhtmlParsingTest, MarkedSectionsLeaveTheirContent) {
    expectParagraphTexts({
        {"<p><![if !supportLists]><span>1.</span><![endif]>Item</p>", u"1.Item"},
        {"<p>a<![if !vml]><img src=\"a.png\" alt=\"\"/><![endif]>b</p>", u"ab"},
        {"<p><![endif]>x<![if y]></p>", u"x"},
        {"<p>c<![CDATA[d]]></p>", u"c\nd\n"},
    });
}

// Template and server-side sections in a page's text, as documentation of template languages
// shows them, are the text browsers show: Tidy passed them on as they stand, and the page failed.
TEST_F(XhtmlParsingTest, ServerSectionsAreText) {
    expectParagraphTexts({
        {"<pre>_.template(\"<%= data.answer %>\")</pre><p>x</p>", u"x"},
        {"<p>a <%= b %> c</p>", u"a <%= b %> c"},
        {"<p>a <# b #> c</p>", u"a <# b #> c"},
    });
}

// Tidy merges nested strike-through spans into one and wrote an attribute both had twice: the
// page was imported, but could not be cleaned and parsed again when it was saved. Found by the
// markup fuzz target.
TEST_F(XhtmlParsingTest, AttributesTidyRepeatsAreWrittenOnce) {
    const std::string page = "e\"><s alsac=\"l\"><s><sIC <noscript>\"-//W3</a></li><li chome\">>";
    const epub::DocumentPtr imported = epub::parseXhtml(epub::cleanMarkup(page));
    ASSERT_TRUE(imported);
    const std::string again = epub::cleanMarkup(epub::serializeDocument(*imported));
    EXPECT_TRUE(epub::parseCleanedXhtml(again)) << again;
}

// Buttons among inline elements stay side by side, however the page names its type and however
// often it is cleaned: under XHTML's or HTML 4's, Tidy put the inline element around a button
// into it and dropped its end tag, so that the next button went inside it. A button's name in
// a comment or in text stays as it is; a script that closes itself (as a saved page has one)
// hides none of the buttons after it.
TEST_F(XhtmlParsingTest, ButtonsStayWhereTheyStand) {
    const std::string body =
        "<div><span id=\"s\"><button title=\"t\">A</button> <BUTTON style=\"color: red\">B</BUTTON ></span><!-- <button> -->"
        "<textarea>&lt;button&gt;</textarea></div>";
    const std::string expected =
        "<span id=\"s\"><button title=\"t\">A</button> <button class=\"sec1\">B</button></span><!-- <button> -->";
    for (const char* doctype : {"<!DOCTYPE html>", "", "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">"}) {
        SCOPED_TRACE(doctype);
        std::string text = epub::cleanMarkup(std::string(doctype) +
                                             "<html><head><title>t</title><script src=\"s.js\"/></head><body>" + body +
                                             "</body></html>");
        for (int pass = 0; pass < 2; ++pass) {
            EXPECT_NE(text.find(expected), std::string::npos) << text;
            EXPECT_NE(text.find("&lt;button&gt;"), std::string::npos) << text;
            EXPECT_NE(text.find("button.sec1 {color: red}"), std::string::npos) << text;
            EXPECT_EQ(text.find("epub-plugin-button"), std::string::npos) << text;
            text = epub::cleanMarkup(text);
        }
    }
}

// An XML declaration cut off by the end of the page: Tidy kept its attributes and never freed
// them (the sanitizer build's leak check shows it); the text before it still parses.
TEST_F(XhtmlParsingTest, CutOffXmlDeclarationsAreFreed) {
    for (const char* tail : {"<?xml version=\"1.0\"", "<?xml version='1.0' standalone=\"yes\"",
                             "<?xml a=\">", "<?xml version=\"1.0\"/"}) {
        EXPECT_FALSE(epub::cleanMarkup(tail).empty()) << tail;
        std::string output;
        epub::DocumentPtr document = parseQuietly(std::string("<p>x</p>") + tail, output);
        ASSERT_TRUE(document) << tail << "\n" << output;
        EXPECT_EQ(textOf(*document, u"p"), u"x") << tail;
    }
}

// Pages read as HTML may carry xmlns="" (publishing tools write it on anchors and meta
// elements); in HTML it means nothing, but kept in the XHTML it takes the element out of the
// XHTML namespace and readers no longer know it. Other namespaces stay.
TEST_F(XhtmlParsingTest, EmptyNamespaceDeclarationsLeaveElementsInXhtml) {
    const std::u16string xhtml = u"http://www.w3.org/1999/xhtml";
    const struct {
        const char* page;
        const char16_t* tag;
        std::u16string namespaceUri;
    } cases[] = {
        {"<html><head><title>t</title></head><body><h1><a xmlns=\"\" id=\"x\"></a>T</h1></body></html>", u"a", xhtml},
        {"<html><head><title>t</title><meta xmlns=\"\" name=\"n\" content=\"c\" /></head><body></body></html>", u"meta", xhtml},
        {"<html><head><title>t</title><link xmlns=\"\" rel=\"canonical\" href=\"h\" /></head><body></body></html>", u"link", xhtml},
        {"<html xmlns=\"\"><head><title>t</title></head><body><p>x</p></body></html>", u"p", xhtml},
        {"<html><head><title>t</title></head><body><p xmlns>x</p></body></html>", u"p", xhtml},
        {"<html><head><title>t</title></head><body><svg xmlns=\"http://www.w3.org/2000/svg\"><rect /></svg></body></html>",
         u"svg", u"http://www.w3.org/2000/svg"},
    };
    for (const auto& c : cases) {
        std::string output;
        epub::DocumentPtr document = parseQuietly(c.page, output);
        ASSERT_TRUE(document) << c.page << "\n" << output;
        DOMElement* element = firstElement(*document, c.tag);
        ASSERT_TRUE(element) << c.page;
        EXPECT_EQ(epub::fromXml(element->getNamespaceURI()), c.namespaceUri) << c.page;
        EXPECT_EQ(epub::cleanMarkup(c.page).find("xmlns=\"\""), std::string::npos) << c.page;
    }
}

TEST_F(XhtmlParsingTest, TextThatStaysMalformedGivesNoDocument) {
    for (const char* markup : {"<p>&#0;</p>", "<p>&#xD800;</p>", "<p title=\"&#1;\">x</p>"}) {
        std::string error;
        EXPECT_FALSE(parseQuietly(markup, error)) << markup;
        EXPECT_TRUE(std::regex_match(error, notXml)) << markup << ": " << error;
    }
}

TEST_F(XhtmlParsingTest, BadInputNeverCrashes) {
    std::mt19937 random(7);
    std::string garbage(64 * 1024, '\0');
    for (char& byte : garbage) byte = static_cast<char>(random());
    std::string noZeroBytes = garbage;
    for (char& byte : noZeroBytes) byte = byte ? byte : '<';

    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"garbage", garbage},
        {"garbage without zero bytes", noZeroBytes},
        {"invalid utf-8", "<p>\xC3\x28 \xFF\xFE \xED\xA0\x80</p>"},
        {"unclosed", "<html><body><div><p><b><i>text"},
        {"tags only", "<<<>>></></><!--<![CDATA[<?"},
        // Tidy's clean-up once crashed on a style attribute of an XML declaration.
        {"styled xml declaration", "<?xml version=\"1.0\" STYLE=\"a\" style=b?><p>x</p>"},
        {"styled xml declaration inside", "<html><head><?xml style=c?></head><body><?xml style=d?></body></html>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(epub::cleanMarkup(c.text).find("Strict"), std::string::npos) << c.name;
        std::string error;
        epub::DocumentPtr document = parseQuietly(c.text, error);
        if (!document) {
            EXPECT_TRUE(std::regex_match(error, notXml)) << c.name << ": " << error;
        }
    }
}

TEST_F(XhtmlParsingTest, DeepNestingNeedsNoStackOfTheCaller) {
    // Tidy recurses once per level: from a thread with a small stack, as a host may call us,
    // a few thousand levels would run past its end.
    const int levels = 20000;
    std::string page = "<html><head><title>deep</title></head><body>";
    for (int i = 0; i < levels; ++i) page += "<div>";
    page += "x";
    for (int i = 0; i < levels; ++i) page += "</div>";
    page += "</body></html>";

    std::string cleaned;
    testsupport::runOnSmallThread(256 * 1024, [&] { cleaned = epub::cleanMarkup(page); });
    EXPECT_NE(cleaned.find("x"), std::string::npos);
    EXPECT_NE(cleaned.find("</html>"), std::string::npos);
}

TEST_F(XhtmlParsingTest, StyleOfAnXmlDeclarationIsDroppedAndOtherStylesBecomeClasses) {
    const std::string cleaned =
        epub::cleanMarkup("<?xml version=\"1.0\" style=\"color:blue\"?><p style=\"color:red\">x</p>");
    EXPECT_EQ(cleaned.find("blue"), std::string::npos) << cleaned;
    EXPECT_NE(cleaned.find("<p class=\"sec1\">x</p>"), std::string::npos) << cleaned;
    EXPECT_NE(cleaned.find("color:red"), std::string::npos) << cleaned;
}

TEST_F(XhtmlParsingTest, TenMegabytePageParsesWhole) {
    std::string huge = "<html><head><title>big</title></head><body>";
    std::size_t paragraphs = 0;
    for (; huge.size() < 10 * 1024 * 1024; ++paragraphs) huge += "<p>Caf&eacute; <b>bold</b> & text</p>\n";
    huge += "</body></html>";

    std::string output;
    epub::DocumentPtr document = parseQuietly(huge, output);
    ASSERT_TRUE(document);
    EXPECT_EQ(output, "");
    DOMNodeList* list = document->getElementsByTagName(u"p");
    ASSERT_EQ(list->getLength(), paragraphs);
    EXPECT_EQ(epub::fromXml(list->item(paragraphs - 1)->getTextContent()), u"Caf\u00E9 bold & text");
}

// Each kind of failure says why in the message it gives, which the caller puts into its error.
TEST_F(XhtmlParsingTest, ErrorMessagesSayWhy) {
    const auto message = [](auto raise) {
        try {
            raise();
        } catch (...) {
            return platform::toUtf8(epub::xmlErrorMessage());
        }
        return std::string("nothing raised");
    };
    const std::string transcoding =
        message([] { throw TranscodingException(__FILE__, __LINE__, XMLExcepts::Trans_BadSrcSeq); });
    EXPECT_NE(transcoding.find("multi-byte sequence"), std::string::npos) << transcoding;
    EXPECT_EQ(message([] { throw std::runtime_error("other"); }), "other");
    EXPECT_EQ(message([] { throw epub::epubMarkupError(u"caf\u00E9"); }), "caf\xC3\xA9");
    EXPECT_EQ(message([] { throw 42; }), "unknown error");
    const std::string dom = message([] {
        epub::DocumentPtr document(DOMImplementation::getImplementation()->createDocument());
        document->createElement(u"not a name");
    });
    EXPECT_NE(dom.find("invalid"), std::string::npos) << dom;
}

// The host's locale is its own: cleaning must not set it from the environment, as Tidy does
// unless told its language, nor may several threads cleaning at once race on it.
TEST_F(XhtmlParsingTest, CleaningLeavesTheProcessLocaleAlone) {
    const char* saved = std::getenv("LC_ALL");
    const std::string savedValue = saved ? saved : "";
    setenv("LC_ALL", "C.UTF-8", 1);
    const std::string before = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C");
    const std::string cleaned = epub::cleanMarkup("<p>Hello</p>");
    const std::string after = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, before.c_str());
    if (saved) {
        setenv("LC_ALL", savedValue.c_str(), 1);
    } else {
        unsetenv("LC_ALL");
    }
    EXPECT_NE(cleaned.find("Hello"), std::string::npos);
    EXPECT_EQ(after, "C");
}

TEST_F(XhtmlParsingTest, StringConversions) {
    EXPECT_EQ(epub::fromXml(nullptr), u"");
    EXPECT_EQ(epub::utf8FromXml(nullptr), "");
    EXPECT_EQ(epub::utf8FromXml(u"Caf\u00E9 \u20AC"), "Caf\xC3\xA9 \xE2\x82\xAC");
    EXPECT_NO_THROW(epub::requireXmlLibrary());
}

}  // namespace
