// Style sheets and scripts whose text Tidy's CDATA section would not hold, and those it holds.
#include "markup/html/RawTextSections.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Passes small pages to protectRawText and checks that the text of style and script elements is
// put into CDATA sections where it would otherwise not read back, and that std::nullopt comes back
// where nothing needs doing. Tags, comments and ordinary text around such elements must stay as
// they were.
TEST(RawTextSections, TextXmlWouldNotReadBackGoesInSectionsOfItsOwn) {
    // A section cannot contain "]]>", so the text is split inside it: "a]]>b" becomes
    // "<![CDATA[a]]]]><![CDATA[>b]]>". The first section ends after "a]]", the second starts with
    // ">", and a parser joining them reads the original text.
    const struct {
        const char* name;
        const char* markup;
        const char* protectedMarkup;  // null: left as it is
    } cases[] = {
        {"the end of a section in a string", "<style>p::before { content: \"]]>\" }</style>",
         "<style><![CDATA[p::before { content: \"]]]]><![CDATA[>\" }]]></style>"},
        {"the end of a section never opened", "<STYLE type=\"text/css\">/*![CDATA[*/ p {} /*]]>*/</Style>",
         "<STYLE type=\"text/css\"><![CDATA[/*![CDATA[*/ p {} /*]]]]><![CDATA[>*/]]></Style>"},
        {"a section left open", "<style>/*<![CDATA[*/ p {}</style>", "<style><![CDATA[/*<![CDATA[*/ p {}]]></style>"},
        {"a < outside the author's sections", "<style>/*<![CDATA[*/ p {} /*]]>*/ a[x=\"<\"] {}</style>",
         "<style><![CDATA[/*<![CDATA[*/ p {} /*]]]]><![CDATA[>*/ a[x=\"<\"] {}]]></style>"},
        {"a script", "<p>x</p><script>if (a[b[0]]>1) go();</script>", "<p>x</p><script><![CDATA[if (a[b[0]]]]><![CDATA[>1) go();]]></script>"},
        {"no end tag: the text runs to the end", "<style>a]]>b", "<style><![CDATA[a]]]]><![CDATA[>b]]>"},
        {"a quoted > in the start tag", "<style title=\"a>b\">]]></style>", "<style title=\"a>b\"><![CDATA[]]]]><![CDATA[>]]></style>"},
        {"text that Tidy's own section holds", "<style>div > p { color: red } /* a < b */</style>", nullptr},
        {"the author's sections, whole", "<style>/*<![CDATA[*/ a > b {} /*]]>*/</style>", nullptr},
        {"a style element in a comment", "<!-- <style>]]></style> --><p>]]&gt;</p>", nullptr},
        {"an end tag that is a longer name's", "<style>a</styles>]]></style>",
         "<style><![CDATA[a</styles>]]]]><![CDATA[>]]></style>"},
        {"no raw text at all", "<p>a]]>b</p><stylesheet>]]></stylesheet>", nullptr},
        {"a self-closed element holds nothing, as Tidy reads it", "<script src=\"a.js\"/><style>p{}</style><p>]]></p>",
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<std::string> got = epub::protectRawText(c.markup);
        if (!c.protectedMarkup) {
            // The message is evaluated only when the expectation fails, which is when got holds a
            // value to dereference.
            EXPECT_FALSE(got) << *got;
        } else {
            // ASSERT leaves the test here, since the next line dereferences got; the remaining
            // cases are then not run.
            ASSERT_TRUE(got);
            EXPECT_EQ(*got, c.protectedMarkup);
        }
    }
}

}  // namespace
