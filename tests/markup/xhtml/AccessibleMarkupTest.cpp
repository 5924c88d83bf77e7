// What a valid page is given for assistive technology: its language, a title, access keys used once,
// terms with descriptions; and that the page stays valid.
#include "markup/xhtml/AccessibleMarkup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "markup/xhtml/XhtmlParsing.h"
#include "markup/xhtml/XhtmlValidity.h"
#include "markup/xml/XhtmlSerializing.h"
#include "support/TestSupport.h"

namespace {

// A page as the cleaning writes it, `html` the attributes of its root.
std::string page(const std::string& body, const std::string& html = "", const std::string& title = "t") {
    // The XML declaration has to be the very first thing in the text, so nothing may be put in
    // front of it. `html` is pasted right behind the namespace attribute and so has to begin with
    // a space, as " lang=\"fr\"" does. The default title "t" keeps the title from being replaced
    // in rows that are about something else.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" \"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">\n"
           "<html xmlns=\"http://www.w3.org/1999/xhtml\"" + html + "><head><title>" + title + "</title></head><body>" + body +
           "</body></html>";
}

class AccessibleMarkupTest : public testsupport::PrivateTempTest {};

TEST_F(AccessibleMarkupTest, MendsWhatAssistiveTechnologyNeeds) {
    const struct {
        const char* name;
        std::string page;
        // The book's language, handed to makeAccessible. It counts only where the page has no
        // usable language of its own; when it is empty too, the page is expected to stay without
        // any lang attribute.
        std::u16string fallback;
        // Pieces of the written page, matched to the letter. Attributes are expected in order of
        // their names, not as the page gave them: a link written with href before accesskey is
        // looked for as accesskey, then href.
        std::vector<std::string> present;
        // Searched for in the whole written page, so a short string can hit unrelated text. That
        // is why "en" and "de" carry their quotes in the row about xml:lang.
        std::vector<std::string> absent;
        // Stands last so that a row can leave it out and be an EPUB 2 page; the rows for EPUB 3
        // name it.
        epub::EpubVersion version = epub::EpubVersion::Epub2;
    } cases[] = {
        {"a page without a language takes the book's", page("<p>x</p>"), u"de-CH",
         {"<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"de-CH\" xml:lang=\"de-CH\">"}, {}},
        {"a page's own language stays, in both attributes", page("<p>x</p>", " lang=\"fr\""), u"de",
         {"lang=\"fr\" xml:lang=\"fr\""}, {"de"}},
        {"xml:lang is what an XML reader reads: it decides", page("<p>x</p>", " xml:lang=\"ar\" lang=\"en\""), u"de",
         {"lang=\"ar\" xml:lang=\"ar\""}, {"\"en\"", "\"de\""}},
        // A language tag that is none has gone in the validity pass: the book's stands in.
        {"an invalid language gives way to the book's", page("<p>x</p>", " lang=\"English (UK)\""), u"en",
         {"lang=\"en\" xml:lang=\"en\""}, {"English"}},
        {"without any language, none is made up", page("<p>x</p>"), u"", {}, {"lang="}},
        {"an access key leads to the first element that has it",
         page("<p><a href=\"#a\" accesskey=\"n\">1</a><a href=\"#b\" accesskey=\"N\">2</a>"
              "<a href=\"#c\" accesskey=\"p\">3</a><a id=\"a\" href=\"#a\" accesskey=\"n\">4</a></p><p id=\"b\"/><p id=\"c\"/>"),
         u"en",
         {"<a accesskey=\"n\" href=\"#a\">1</a><a href=\"#b\">2</a><a accesskey=\"p\" href=\"#c\">3</a><a href=\"#a\" id=\"a\">4</a>"},
         {}},
        {"terms at the end of a list get a description",
         page("<dl><dt>a</dt><dd>A</dd><dt>b</dt><dt>c</dt></dl><dl><dt>only</dt></dl>"), u"en",
         {"<dt>a</dt><dd>A</dd><dt>b</dt><dt>c</dt><dd/></dl>", "<dl><dt>only</dt><dd/></dl>"}, {}},
        {"descriptions at the start of a list get a term",
         page("<dl><dd>A</dd><dt>b</dt><dd>B</dd></dl>"), u"en", {"<dl><dt/><dd>A</dd><dt>b</dt><dd>B</dd></dl>"}, {}},
        {"a heading by role says its level, as ARIA gives it",
         page("<div><p role=\"heading\">a</p><p role=\"heading\" aria-level=\"4\">c</p><p role=\"note\">d</p></div>"),
         u"en",
         {"<p aria-level=\"2\" role=\"heading\">a</p>", "<p aria-level=\"4\" role=\"heading\">c</p>",
          "<p role=\"note\">d</p>"},
         {},
         epub::EpubVersion::Epub3},
        // A title says what the page is, in either version.
        {"an untitled page takes its first heading's text", page("<p>x</p><h2> Xcas /\n  Firefox </h2><h1>Later</h1>", "", ""),
         u"en", {"<title>Xcas / Firefox</title>"}, {}},
        {"and without a heading the book's title", page("<p>x</p>", "", "  "), u"en", {"<title>Book</title>"}, {},
         epub::EpubVersion::Epub3},
        {"a title of its own stays", page("<h1>Heading</h1>", "", "Own"), u"en", {"<title>Own</title>"}, {}},
        {"terms that share a description keep it",
         page("<dl><dt>a</dt><dt>b</dt><dd>AB</dd></dl>"), u"en", {"<dl><dt>a</dt><dt>b</dt><dd>AB</dd></dl>"}, {"<dd/>"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const epub::DocumentPtr document = epub::parseCleanedXhtml(c.page);
        // A failed parse ends the whole test here, later rows included, because the calls below
        // dereference the document.
        ASSERT_TRUE(document);
        // This pass goes first: the row with the language "English (UK)" relies on the tag being
        // gone before makeAccessible looks for one.
        epub::makeValidXhtml(*document, c.version);
        // "Book" is the last resort for a title. A blank title is first filled from the earliest
        // heading in the page, whatever its rank: the h2 wins over the h1 after it, its white
        // space drawn together to "Xcas / Firefox".
        epub::makeAccessible(*document, c.fallback, u"Book");
        // Asked after both passes, so what makeAccessible adds, such as an empty dd or dt, has to
        // fit the rules of the version as well. An empty answer means no fault; otherwise the
        // fault's text shows up in the failure.
        EXPECT_EQ(epub::xhtmlValidityFault(*document, c.version), "");
        // Not const, since the line breaks between tags are cut out of it next. Without that, an
        // expected string running over several elements could miss.
        std::string text = epub::serializeDocument(*document);
        // The serializer indents nothing here, but may break lines between elements.
        for (std::size_t at; (at = text.find(">\n<")) != std::string::npos;) text.erase(at + 1, 1);
        for (const std::string& expected : c.present) EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
        for (const std::string& unexpected : c.absent) EXPECT_EQ(text.find(unexpected), std::string::npos) << unexpected << "\n" << text;
    }
}

}  // namespace
