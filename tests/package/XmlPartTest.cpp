/*
 * Checks the XML writer beneath the package documents: line layout, escaping and saving. A test
 * lists its operations as Step functions; run() plays them on a ScriptWriter, calls finish() and
 * returns the bytes of the saved file. The writer keeps the latest tag open so that attributes can
 * still be added, and the next operation closes it. Attributes must therefore directly follow the
 * start they belong to.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/TestSupport.h"
#include "support/Throws.h"
#include "core/epubExceptions.h"
#include "package/xmlpart.h"
#include "platform/Strings.h"

namespace {

// The scripts use nothing of the book, so an empty type is enough for the template.
struct DummyBook {};

// Exposes the writer's operations so that a test can run them as a script.
class ScriptWriter : public epub::xmlpart<DummyBook> {
public:
    explicit ScriptWriter(const std::u16string& path = u"")
        : xmlpart(path, std::make_shared<DummyBook>()) {
        // The closing bracket is left out on purpose: the first operation adds it, just as it
        // closes an open tag, which is why expected texts begin with a complete "?>".
        addMarkup(u"<?x?");
    }
    void make() override {}

    using xmlpart::addAttribute;
    using xmlpart::addText;
    using xmlpart::endElement;
    using xmlpart::finish;
    using xmlpart::startElement;
    using xmlpart::startEmptyElement;

    std::string text() const { return writer.output(); }
};

using Step = std::function<void(ScriptWriter&)>;

// Takes the name first so that the prefix can be left out, the reverse of startElement(). The
// arguments are captured by copy because the step runs after this call has returned.
Step start(std::u16string name, std::u16string prefix = u"") {
    return [=](ScriptWriter& w) { w.startElement(prefix, name); };
}
Step startEmpty(std::u16string name) {
    return [=](ScriptWriter& w) { w.startEmptyElement(name); };
}
Step attr(std::u16string name, std::u16string value) {
    return [=](ScriptWriter& w) { w.addAttribute(name, value); };
}
Step text(std::u16string value) {
    return [=](ScriptWriter& w) { w.addText(value); };
}
Step end() {
    return [](ScriptWriter& w) { w.endElement(); };
}

// Line feeds inside an element's text are converted as well, since the saved file has CR LF there
// too.
std::string crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

class XmlPartTest : public testsupport::PrivateTempTest {
protected:
    std::string outPath() const { return workDir() + "/part.xml"; }
    // All scripts of a test save to the same path, so each save has to replace the file before it.
    std::string run(const std::vector<Step>& steps) {
        ScriptWriter writer(platform::fromUtf8(outPath()));
        for (const auto& step : steps) step(writer);
        writer.finish();
        return testsupport::readFile(outPath());
    }
};

// Each script is followed by finish(): end what is open, final ">", save.
TEST_F(XmlPartTest, ScriptsGiveTheLineLayout) {
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::string expected;  // with LF; the file has CR LF
    };
    // Most scripts leave elements open because finish() ends them. After an empty element, end()
    // closes that element and not its parent, so a second empty element still lands inside p.
    // Parsers turn tabs and line ends in attributes into spaces, hence the references there; in
    // text only a carriage return is at risk, so tab and line feed stay as they are.
    const std::vector<Case> cases = {
        {"element with text only: three lines", {start(u"a"), text(u"t")}, "<?x?>\n<a>t</a>"},
        {"prefix and attributes", {start(u"title", u"dc"), attr(u"k", u"v"), attr(u"l", u"w"), text(u"t")},
         "<?x?>\n<dc:title k=\"v\" l=\"w\">t</dc:title>"},
        {"element without content", {start(u"a"), attr(u"k", u"v")}, "<?x?>\n<a k=\"v\">\n</a>"},
        {"empty element followed by a start", {start(u"p"), startEmpty(u"e"), attr(u"k", u"v"), start(u"q")},
         "<?x?>\n<p>\n<e k=\"v\"/>\n<q>\n</q>\n</p>"},
        {"empty element ended, then its parent", {start(u"p"), startEmpty(u"e"), attr(u"k", u"v"), end()},
         "<?x?>\n<p>\n<e k=\"v\"/>\n</p>"},
        {"empty elements in a row",
         {start(u"p"), startEmpty(u"e"), attr(u"k", u"1"), end(), startEmpty(u"e"), attr(u"k", u"2"), end()},
         "<?x?>\n<p>\n<e k=\"1\"/>\n<e k=\"2\"/>\n</p>"},
        {"empty element without attribute before a start gets only \">\"",
         {start(u"p"), startEmpty(u"e"), start(u"q")}, "<?x?>\n<p>\n<e>\n<q>\n</q>\n</p>"},
        {"nested elements with text",
         {start(u"a"), start(u"b"), text(u"1"), end(), start(u"b", u"x"), text(u"2"), end()},
         "<?x?>\n<a>\n<b>1</b>\n<x:b>2</x:b>\n</a>"},
        {"text keeps its own line feeds", {start(u"a"), text(u"l1\nl2")}, "<?x?>\n<a>l1\nl2</a>"},
        {"escaping in attribute and text",
         {start(u"a"), attr(u"k", u"&<>\"'"), text(u"Tom & Jerry <\"'>")},
         "<?x?>\n<a k=\"&amp;&lt;&gt;&quot;'\">Tom &amp; Jerry &lt;&quot;'&gt;</a>"},
        {"characters XML cannot carry are left out",
         {start(u"a"), attr(u"k", u"x\x01y\uFFFF"), text(u"a\x1F\tb\x0B\x7F\u00E9")},
         "<?x?>\n<a k=\"xy\">a\tb\x7F\xC3\xA9</a>"},
        // What a parser would turn into something else is written as a reference.
        {"white space that parsers change",
         {start(u"a"), attr(u"k", u"t\tl\nc\r\n"), text(u"t\tl\nc\r\n")},
         "<?x?>\n<a k=\"t&#9;l&#10;c&#13;&#10;\">t\tl\nc&#13;\n</a>"},
    };
    for (const auto& c : cases) EXPECT_EQ(run(c.steps), crlf(c.expected)) << c.what;
}

TEST_F(XmlPartTest, SavedFileIsUtf8WithoutBomAndEndsAtTheLastTag) {
    // U+1F600 is two units in UTF-16 and must come out as one sequence of four bytes, not as two
    // halves encoded apart.
    std::string bytes = run({start(u"a"), text(u"\u00E9\U0001F600")});
    EXPECT_EQ(bytes, "<?x?>\r\n<a>\xC3\xA9\xF0\x9F\x98\x80</a>");
}

TEST_F(XmlPartTest, SaveIntoMissingFolderRaisesWithThePath) {
    const std::u16string path = platform::fromUtf8(workDir() + "/missing/part.xml");
    ScriptWriter writer(path);
    // Runs outside the check because the path matters only at saving: writing into memory must
    // succeed, and finish() alone may throw.
    writer.startElement(u"", u"a");
    EXPECT_TRUE(testsupport::throwsWith<epub::epubCantWriteFile>([&] { writer.finish(); }, platform::toUtf8(path)));
    EXPECT_FALSE(testsupport::exists(workDir() + "/missing"));
    // A failed save must leave no temporary file behind either.
    EXPECT_TRUE(tempEntries().empty());
}

}  // namespace
