/*
 * Runs the Lua function CompareEPubs on pairs of archives built by the tests and checks its return
 * value, its callback report and what it prints on standard output. A difference between two books
 * is a normal answer: false, an OK report and the reason on standard output. A failure, such as a
 * missing file or wrong arguments, returns nothing and puts the reason in a FAIL report, with
 * nothing printed. A test first writes the books at the paths the fixture chose and then calls
 * compare(), which also checks that the call left no temporary entries.
 */
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <algorithm>
#include <functional>

#include "ScriptFixture.h"
#include "ZipFixtures.h"

using namespace toolstest;
namespace fs = boost::filesystem;

namespace {

using Strings = std::vector<std::string>;
using Book = std::vector<ZipEntry>;

// The operating system's text for a missing file is part of the expected message, so a change in
// either half breaks the failure cases that use it.
std::string cantRead(const std::string& path) {
    return "Can't read file " + path + ": No such file or directory";
}

// Both identifiers have 36 characters and differ from the first one on, '0' against '9'. Swapping
// one for the other keeps the length of a text, so a byte comparison reports a position and not a
// length.
const std::string kUuid1 = "0b7c3f6e-2d57-4c4f-9a8b-5e1d2c3b4a59";
const std::string kUuid2 = "9f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9";
// Holds neither of the two identifiers, so two books given this page differ in it only by what a
// case edits afterwards. It must keep its XML declaration, because singleQuotes looks for the
// closing "?>".
const std::string kNav =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" "
    "xmlns:epub=\"http://www.idpf.org/2007/ops\"><head><title>t</title></head><body><nav epub:type=\"toc\" "
    "id=\"toc\"><ol><li><a href=\"Text/Part.xhtml\">Chapter one</a></li></ol></nav></body></html>";

class CompareEPubsTest : public ScriptTest {
protected:
    // The base class goes first because workDir() and setGlobal() come from it. Only the paths are
    // set here; no file exists at them until a test writes one.
    void SetUp() override {
        ScriptTest::SetUp();
        first = workDir() + "/first.epub";
        second = workDir() + "/second.epub";
        setGlobal("first", first);
        setGlobal("second", second);
    }
    // CompareEPubs(first, second): "true"/"false" or "none" for no result.
    std::string compare(const std::string& arguments = "first, second") {
        // The arguments are pasted in as Lua source, so a case can pass globals, literals or
        // expressions such as first .. '\0.old', or nothing at all.
        const int results = run("CompareEPubs(" + arguments + ")");
        // Checked on each call, whatever its outcome, so a failed comparison must clean up after
        // itself just as a successful one does.
        EXPECT_TRUE(tempEntries().empty());
        // No result at all is kept apart from false: "none" means the comparison could not be
        // made, "false" that it was made and the books differ.
        if (results == 0) return "none";
        EXPECT_EQ(1, results);
        EXPECT_TRUE(lua_isboolean(L, -1));
        return lua_toboolean(L, -1) ? "true" : "false";
    }

    std::string first;
    std::string second;
};

TEST_F(CompareEPubsTest, ByteCopyIsEqual) {
    writeZip(first, sampleBook(kUuid1));
    // copy_file refuses to overwrite by default, so the second book must not exist yet at this
    // point.
    fs::copy_file(first, second);
    EXPECT_EQ("true", compare());
    EXPECT_EQ(Strings{"CompareEPubs:OK"}, received());
    EXPECT_EQ("", output());
}

// Book 2 is book 1 with one change; the answer and the line on standard output.
TEST_F(CompareEPubsTest, ReportsTheFirstDifference) {
    // These helpers return references into the book, so a case edits the entry in place. The
    // pointer from findEntry is used unchecked: the entry must be there under exactly this name.
    const auto page = [](Book& b) -> std::string& {
        return findEntry(b, "OEBPS/Text/Part.xhtml")->content;
    };
    const auto opf = [](Book& b) -> std::string& {
        return findEntry(b, "OEBPS/content.opf")->content;
    };
    const auto ncx = [](Book& b) -> std::string& { return findEntry(b, "OEBPS/toc.ncx")->content; };
    // The XML declaration is printed as it stands, so only the elements change their quotes.
    const auto singleQuotes = [](std::string& xml) {
        // The text is split before "?>", the quotes are changed in the second part only, and the
        // two are joined again. A text without "?>" would make substr throw.
        std::string elements = xml.substr(xml.find("?>"));
        replaceAll(elements, "\"", "'");
        xml = xml.substr(0, xml.find("?>")) + elements;
    };
    // Untouched copies of the two books, used only to work out expected byte positions. The cases
    // change fresh books, so these positions stay valid.
    Book plain1 = sampleBook(kUuid1);
    Book plain2 = sampleBook(kUuid2);
    const std::string& ncx1 = ncx(plain1);
    // Deeper than the XML parser reads.
    std::string nested;
    // Each opening tag gets its closing tag, so the fragment is well formed and depth alone keeps
    // the parser from reading it.
    for (int i = 0; i < 150; ++i) nested += "<x>";
    for (int i = 0; i < 150; ++i) nested += "</x>";
    // Zero-based position of the first byte in which the two toc.ncx texts differ. This form of
    // std::mismatch has no end for the second text, which must therefore be at least as long as
    // the first.
    const auto uidByte =
        std::mismatch(ncx1.begin(), ncx1.end(), ncx(plain2).begin()).first - ncx1.begin();
    // Each change edits one or both books before they are written. The lambdas capture local
    // variables by reference, so they may run only inside this test.
    const struct {
        const char* label;
        std::function<void(Book& book1, Book& book2)> change;
        std::string result;
        std::string output;
    } cases[] = {
        {"generated identifiers only", [](Book&, Book&) {}, "true", ""},
        {"entries in another order", [](Book&, Book& b) { std::reverse(b.begin(), b.end()); },
         "true", ""},
        {"stored instead of deflated",
         [](Book&, Book& b) {
             // Only the storage in the archive changes, so a comparison of compressed bytes
             // instead of contents would fail here.
             for (auto& e : b) e.stored = true;
         },
         "true", ""},
        {"attributes in single quotes",
         [&](Book&, Book& b) {
             singleQuotes(opf(b));
             singleQuotes(ncx(b));
         },
         "true", ""},
        // An EPUB 3 book: the time of each build, and its navigation document compared as XML.
        {"modified time of an EPUB 3 package",
         [&](Book& a, Book& b) {
             // Each book gets its own time, because the element must be present in both for the
             // times alone to differ.
             replaceAll(opf(a), "</metadata>", "<meta property=\"dcterms:modified\">2024-01-01T00:00:00Z</meta></metadata>");
             replaceAll(opf(b), "</metadata>", "<meta property=\"dcterms:modified\">2025-06-30T12:00:00Z</meta></metadata>");
         },
         "true", ""},
        {"navigation document in other quotes",
         [&](Book& a, Book& b) {
             a.push_back({"OEBPS/nav.xhtml", kNav});
             b.push_back({"OEBPS/nav.xhtml", kNav});
             // back() is the page pushed on the line before, so the two calls must stay in this
             // order.
             singleQuotes(b.back().content);
         },
         "true", ""},
        {"navigation document label",
         [&](Book& a, Book& b) {
             a.push_back({"OEBPS/nav.xhtml", kNav});
             b.push_back({"OEBPS/nav.xhtml", kNav});
             replaceAll(b.back().content, ">Chapter one<", ">Chapter 1<");
         },
         "false", "Files not equal: Files OEBPS/nav.xhtml not equal: Different XML\n"},
        {"one page byte", [&](Book&, Book& b) { page(b)[4] = 'X'; }, "false",
         "Files not equal: Files OEBPS/Text/Part.xhtml not equal: Difference in byte 4\n"},
        {"navigation label",
         [&](Book&, Book& b) { replaceAll(ncx(b), "<text>Chapter one", "<text>Chapter 1"); },
         "false", "Files not equal: Files OEBPS/toc.ncx not equal: Different XML\n"},
        {"metadata text", [&](Book&, Book& b) { replaceAll(opf(b), "2024-01-01", "2024-01-02"); },
         "false", "Files not equal: Files OEBPS/content.opf not equal: Different XML\n"},
        {"ISBN identifier is compared",
         [&](Book& a, Book& b) {
             // The identifiers differed before as well, but as urn:uuid values, which the first
             // case shows to be ignored. Under urn:isbn a differing last digit, 0 against 1, has
             // to count.
             replaceAll(opf(a), "urn:uuid:" + kUuid1, "urn:isbn:9783161484100");
             replaceAll(opf(b), "urn:uuid:" + kUuid2, "urn:isbn:9783161484101");
         },
         "false", "Files not equal: Files OEBPS/content.opf not equal: Different XML\n"},
        {"content.opf broken in book 2",
         [&](Book&, Book& b) { replaceAll(opf(b), "</metadata>", ""); }, "false",
         "Files not equal: Files OEBPS/content.opf not equal: Can't parse XML in file2, compared "
         "byte for byte: Files have different lengths\n"},
        // Deeper than the parser goes: equal bytes are equal, different ones compared as bytes.
        {"content.opf nested 150 deep, the same bytes",
         [&](Book& a, Book& b) {
             replaceAll(opf(a), "</metadata>", nested + "</metadata>");
             // Copying the whole text also gives book 2 the identifier of book 1. Without that the
             // bytes would differ, as identifiers cannot be skipped in a text that does not parse.
             opf(b) = opf(a);
         },
         "true", ""},
        {"content.opf nested 150 deep, one byte differs",
         [&](Book& a, Book& b) {
             replaceAll(opf(a), "</metadata>", nested + "</metadata>");
             opf(b) = opf(a);
             // Turns the first <x> into <y>, which keeps the length. The nested tags went in where
             // </metadata> stood, so the changed letter is one byte past that position in the
             // untouched book, which is how the expected number is computed.
             opf(b)[opf(b).find("<x>") + 1] = 'y';
         },
         "false",
         "Files not equal: Files OEBPS/content.opf not equal: Can't parse XML in file1, compared "
         "byte for byte: Difference in byte " +
             std::to_string(opf(plain1).find("</metadata>") + 1) + "\n"},
        {"entry count", [](Book&, Book& b) { b.pop_back(); }, "false",
         "Files not equal: Files has different numbers of entries in zip\n"},
        {"one entry name", [](Book&, Book& b) { b.back().name = "OEBPS/Images/c.png"; }, "false",
         "Files not equal: Files has different set of filenames in zip\n"},
        {"entry name case", [](Book&, Book& b) { b.back().name = "OEBPS/Images/B.png"; }, "false",
         "Files not equal: Files has different set of filenames in zip\n"},
        {"toc.NCX is compared byte for byte",
         [](Book& a, Book& b) {
             // Both books are renamed, so the sets of names still agree and the contents get
             // compared. With the extension in capitals the differing identifiers count, and the
             // first differing byte is uidByte.
             findEntry(a, "OEBPS/toc.ncx")->name = "OEBPS/toc.NCX";
             findEntry(b, "OEBPS/toc.ncx")->name = "OEBPS/toc.NCX";
         },
         "false",
         "Files not equal: Files OEBPS/toc.NCX not equal: Difference in byte " +
             std::to_string(uidByte) + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Built anew for each case so that no edit carries over. The two always have different
        // identifiers, so each case expecting "true" also relies on those being ignored, unless it
        // copies them.
        Book book1 = sampleBook(kUuid1);
        Book book2 = sampleBook(kUuid2);
        c.change(book1, book2);
        writeZip(first, book1);
        writeZip(second, book2);
        EXPECT_EQ(c.result, compare());
        // The report is OK for unequal books too, since it tells whether the call worked and not
        // what it found.
        EXPECT_EQ(Strings{"CompareEPubs:OK"}, received());
        EXPECT_EQ(c.output, output());
    }
}

// An archive can hold one name twice (libzip writes no such archive, so the second name is patched
// in). Entries pair one to one in archive order: a doubled entry is not matched twice.
TEST_F(CompareEPubsTest, DoubledNamesPairOneToOne) {
    const std::string doubled = "OEBPS/Text/Note.xhtml";
    // Returns the bytes of the archive, not a path, so that several variants can be prepared first
    // and written later in either order.
    const auto withNotes = [&](const std::string& content1, const std::string& name2,
                               const std::string& content2) {
        Book book = sampleBook(kUuid1);
        book.push_back({doubled, content1});
        book.push_back({"OEBPS/Text/Temp.xhtml", content2});
        const std::string path = workDir() + "/notes.epub";
        writeZip(path, book);
        std::string zip = testsupport::readFile(path);
        fs::remove(path);
        // The name stands in the entry's local header and again in the central directory, and both
        // must change. name2 needs the same length as the placeholder, 21 characters, because the
        // archive stores name lengths and offsets that are not adjusted. Checksums cover only the
        // contents and stay valid.
        replaceAll(zip, "OEBPS/Text/Temp.xhtml", name2);
        return zip;
    };
    // "two" and "owt" have equal length, so the difference shows at byte 0. In the last case all
    // contents are the same and so is the number of entries, which leaves the names as the only
    // difference.
    const struct {
        const char* label;
        std::string book1;
        std::string book2;
        std::string result;
        std::string output;
    } cases[] = {
        {"same doubled entries", withNotes("one", doubled, "two"), withNotes("one", doubled, "two"),
         "true", ""},
        {"second copy differs", withNotes("one", doubled, "two"), withNotes("one", doubled, "owt"),
         "false", "Files not equal: Files " + doubled + " not equal: Difference in byte 0\n"},
        {"doubled against two names", withNotes("one", doubled, "one"),
         withNotes("one", "OEBPS/Text/Else.xhtml", "one"), "false",
         "Files not equal: Files has different set of filenames in zip\n"},
    };
    for (const auto& c : cases) {
        // Both directions matter: for Note, Note against Note, Else, each name of the first book
        // occurs in the second, and only the other direction finds Else without a partner.
        for (const bool swapped : {false, true}) {
            SCOPED_TRACE(std::string(c.label) + (swapped ? ", books swapped" : ""));
            testsupport::writeFile(first, swapped ? c.book2 : c.book1);
            testsupport::writeFile(second, swapped ? c.book1 : c.book2);
            EXPECT_EQ(c.result, compare());
            EXPECT_EQ(Strings{"CompareEPubs:OK"}, received());
            EXPECT_EQ(c.output, output());
        }
    }
}

// An entry that cannot be read, in either book, makes the books unequal; the call itself is fine.
TEST_F(CompareEPubsTest, UnreadableEntryIsADifference) {
    writeZip(first, sampleBook(kUuid1));
    // Keeps the intact bytes in memory, since the loop overwrites the file they came from.
    const std::string good = testsupport::readFile(first);
    for (const Damage damage : {Damage::Encrypted, Damage::UnknownMethod, Damage::HugeSize}) {
        for (const bool inFirst : {false, true}) {
            SCOPED_TRACE(std::to_string(int(damage)) + (inFirst ? " in book 1" : " in book 2"));
            // One entry is damaged and the rest of the archive stays readable, so the archive
            // still opens and the trouble appears only when that entry is read.
            const std::string bad = damaged(good, damage, "OEBPS/Text/Part.xhtml");
            testsupport::writeFile(first, inFirst ? bad : good);
            testsupport::writeFile(second, inFirst ? good : bad);
            EXPECT_EQ("false", compare());
            EXPECT_EQ(Strings{"CompareEPubs:OK"}, received());
            // A declared size that is wrong shows as a length; other damage names the book.
            EXPECT_EQ(damage == Damage::HugeSize
                          ? "Files not equal: Files OEBPS/Text/Part.xhtml not equal: Files have "
                            "different lengths\n"
                          : "Files not equal: Can't read entries from zip: OEBPS/Text/Part.xhtml in " +
                                (inFirst ? first : second) + "\n",
                      output());
        }
    }
}

// Names that would be unsafe as paths are only compared: nothing is written anywhere.
TEST_F(CompareEPubsTest, UnsafeNamesAreComparedLikeOthers) {
    Book book = sampleBook(kUuid1);
    book.push_back({"OEBPS/Images/../../../escaped.png", "1"});
    book.push_back({"/absolute.png", "2"});
    book.push_back({"OEBPS\\Images\\..\\back.png", "3"});
    writeZip(first, book);
    fs::copy_file(first, second);
    EXPECT_EQ("true", compare());
    // Changes the entry with backslashes, the last one pushed, from "3" to "4". The length stays
    // 1, so the expected difference is byte 0.
    book.back().content = "4";
    writeZip(second, book);
    EXPECT_EQ("false", compare());
    EXPECT_EQ(
        "Files not equal: Files OEBPS\\Images\\..\\back.png not equal: Difference in byte 0\n",
        output());
    // Only the two books may be in the working folder. The iterator does not descend into
    // subfolders, but an extracted folder would itself count as a third entry.
    EXPECT_EQ(2, std::distance(fs::directory_iterator(workDir()), fs::directory_iterator()));
}

TEST_F(CompareEPubsTest, FailuresReportAndReturnNothing) {
    writeZip(first, sampleBook(kUuid1));
    const std::string text = workDir() + "/text.epub";
    // Never created, so that opening it fails; the other paths here all get a file.
    const std::string missing = workDir() + "/missing.epub";
    testsupport::writeFile(text, "plain text");
    const std::string book = testsupport::readFile(first);
    const std::string truncated = workDir() + "/truncated.epub";
    const std::string noDirectory = workDir() + "/no-directory.epub";
    testsupport::writeFile(truncated, damaged(book, Damage::Truncated, ""));
    testsupport::writeFile(noDirectory, damaged(book, Damage::CentralDirectory, ""));
    setGlobal("text", text);
    setGlobal("missing", missing);
    setGlobal("truncated", truncated);
    setGlobal("noDirectory", noDirectory);
    // Each case names its books by the globals set above, and the expected report shows the order
    // of the checks: arguments and equal paths come before any file is read.
    const struct {
        const char* label;
        std::string arguments;
        std::string report;  // the only callback
    } cases[] = {
        {"same path twice", "first, first", "CompareEPubs:FAIL - Comparing file with itself"},
        {"missing second book", "first, missing", "CompareEPubs:FAIL - " + cantRead(missing)},
        {"missing first book", "missing, first", "CompareEPubs:FAIL - " + cantRead(missing)},
        // The messages name the books as the script gave them, never the temporary copies.
        {"second not a zip", "first, text", "CompareEPubs:FAIL - Can't open zip file " + text},
        {"first not a zip", "text, first", "CompareEPubs:FAIL - Can't open zip file " + text},
        {"second truncated", "first, truncated",
         "CompareEPubs:FAIL - Can't open zip file " + truncated},
        {"first with a damaged central directory", "noDirectory, first",
         "CompareEPubs:FAIL - Can't open zip file " + noDirectory},
        // Both copies are made before either is opened.
        {"first not a zip, second missing", "text, missing", "CompareEPubs:FAIL - " + cantRead(missing)},
        {"numbers are strings", "1, 2", "CompareEPubs:FAIL - " + cantRead("1")},
        {"same number twice", "7, '7'", "CompareEPubs:FAIL - Comparing file with itself"},
        // Cut at the NUL, each would name the first book.
        {"both cut at a NUL", "first .. '\\0.old', first .. '\\0.new'", "CompareEPubs:FAIL - " + cantRead("")},
        {"second cut at a NUL", "first, first .. '\\0.old'", "CompareEPubs:FAIL - " + cantRead("")},
        {"no arguments", "", "CompareEPubs:FAIL - Invalid arguments"},
        {"one argument", "first", "CompareEPubs:FAIL - Invalid arguments"},
        {"three arguments", "first, second, first", "CompareEPubs:FAIL - Invalid arguments"},
        {"table argument", "{}, first", "CompareEPubs:FAIL - Invalid arguments"},
        {"boolean argument", "first, true", "CompareEPubs:FAIL - Invalid arguments"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A fault in the call must give no result, so that a script cannot take it for the answer
        // "not equal".
        EXPECT_EQ("none", compare(c.arguments));
        // Taken once into a variable, so that the count and the text are checked on the same
        // reports. The ASSERT on the count guards the access to reports[0].
        const Strings reports = received();
        ASSERT_EQ(1u, reports.size());
        EXPECT_EQ(c.report, reports[0]);
        EXPECT_EQ("", output());
    }
}

}  // namespace
