// What a reference in a file names, as a browser reads it against the file's own URL.
#include <gtest/gtest.h>

#include "platform/ResolvedReference.h"

namespace {

using platform::ResolvedReference;
using K = ResolvedReference::Kind;

// One reference and what resolving it must give. Fields left out expect an empty path and neither
// fragment nor query, so {"a%00.png", K::Unusable} also checks that no path is handed out with the
// refusal.
struct Case {
    const char* reference;
    K kind;
    const char* path = "";
    const char* fragment = nullptr;  // null: no "#"
    const char* query = nullptr;     // null: no "?"
};

// Resolves one reference against the folder and compares the parts every case states. It does not
// look at scheme, url or climbedAboveRoot; the tests that care about those call resolveReference
// themselves.
void check(const Case& c, const char* folder) {
    const ResolvedReference got = platform::resolveReference(c.reference, folder);
    // The cases run in loops, so a failure needs the reference beside it to tell which row broke.
    SCOPED_TRACE(c.reference);
    EXPECT_EQ(got.kind, c.kind) << got.problem;
    EXPECT_EQ(got.path, c.path);
    // The flag carries what the text cannot: "b.html#" and "pic.jpg?v=2" both have an empty
    // fragment, but only the first has one at all.
    EXPECT_EQ(got.hasFragment, c.fragment != nullptr);
    // A null must not reach the comparison, as a std::string cannot be compared with a null
    // pointer.
    EXPECT_EQ(got.fragment, c.fragment ? c.fragment : "");
    EXPECT_EQ(got.hasQuery, c.query != nullptr);
    EXPECT_EQ(got.query, c.query ? c.query : "");
    // A problem text is there exactly when the reference is unusable; any other kind must leave it
    // empty.
    EXPECT_EQ(got.problem.empty(), c.kind != K::Unusable);
}

// The first "#" ends the query, and a "?" after it is plain text: "pic.jpg?v=2#x?y#z" has the
// query "v=2" and the fragment "x?y#z". With no path before them the reference stays in the same
// document, and path is empty rather than the folder.
TEST(ResolvedReference, QueriesAndFragmentsNameNoOtherFile) {
    const Case cases[] = {
        {"pic.jpg?v=2", K::File, "/books/set/pic.jpg", nullptr, "v=2"},
        {"pic.jpg#x", K::File, "/books/set/pic.jpg", "x"},
        {"pic.jpg?v=2#x?y#z", K::File, "/books/set/pic.jpg", "x?y#z", "v=2"},
        {"b.html#", K::File, "/books/set/b.html", ""},
        {"b.html?", K::File, "/books/set/b.html", nullptr, ""},
        {"", K::SameDocument},
        {"#part", K::SameDocument, "", "part"},
        {"?q=1#x", K::SameDocument, "", "x", "q=1"},
        {"../other/c.html?x=1#a%20b", K::File, "/books/other/c.html", "a%20b", "x=1"},  // fragments stay as written
    };
    for (const Case& c : cases) check(c, "/books/set");
}

// One pass only: in "%2520.png" the "%25" becomes "%", and the "20" behind it is not read again,
// which leaves "%20.png". Malformed escapes stay as written, but a valid escape that gives a NUL,
// a "/" inside a name or bytes that are not UTF-8 makes the whole reference unusable.
TEST(ResolvedReference, PathsArePercentDecodedOnce) {
    const Case cases[] = {
        {"three%20page.html", K::File, "/books/set/three page.html"},
        {"a+b.jpg", K::File, "/books/set/a+b.jpg"},
        {"caf%C3%A9.png", K::File, "/books/set/caf\xC3\xA9.png"},
        {"100%25.png", K::File, "/books/set/100%.png"},
        {"%2520.png", K::File, "/books/set/%20.png"},
        {"50%.png", K::File, "/books/set/50%.png"},  // not an escape: stays
        {"%zz.png", K::File, "/books/set/%zz.png"},
        {"sub/page:1.html", K::File, "/books/set/sub/page:1.html"},
        {"a%00.png", K::Unusable},
        {"..%2Fsecret.png", K::Unusable},  // an escaped "/" does not separate folders
        {"%FF.html", K::Unusable},         // no UTF-8 once decoded
    };
    for (const Case& c : cases) check(c, "/books/set");
}

// Segments are worked off from left to right: in "./a/./b/../c.png" each "." goes, ".." takes back
// "b", and "a/c.png" is left below the folder. A ".." at the root stays there, so five of them
// from "/books/set" still give "/x.css". Empty segments vanish, while a final "/" or ".." leaves a
// path that ends in "/".
TEST(ResolvedReference, DotSegmentsAndSeparators) {
    const Case cases[] = {
        {"./a/./b/../c.png", K::File, "/books/set/a/c.png"},
        {"../../../../../x.css", K::File, "/x.css"},
        {"%2e%2E/x.css", K::File, "/books/x.css"},  // an escaped dot is a dot
        {".%2e/.%2E/x.css", K::File, "/x.css"},
        {"%2e/x.css", K::File, "/books/set/x.css"},
        {"..x/y", K::File, "/books/set/..x/y"},
        {"/abs//path/./d.html", K::File, "/abs/path/d.html"},
        {"images\\pic.jpg", K::File, "/books/set/images/pic.jpg"},
        {"..\\..\\x.jpg", K::File, "/x.jpg"},
        {"\\abs\\x.jpg", K::File, "/abs/x.jpg"},
        {"sub/", K::File, "/books/set/sub/"},
        {"sub/..", K::File, "/books/set/"},
        {"", K::SameDocument},
        {"  b.html#top \n", K::File, "/books/set/b.html", "top"},
        {"pi\tc.j\npg", K::File, "/books/set/pic.jpg"},  // tabs and line breaks inside are dropped
    };
    for (const Case& c : cases) check(c, "/books/set");
    // "/a" is one folder deep, so the first ".." reaches the root and only the second has nothing
    // left to leave. The path alone would not show this, as both references give a file in the
    // root.
    EXPECT_TRUE(platform::resolveReference("../../x.png", "/a").climbedAboveRoot);
    EXPECT_FALSE(platform::resolveReference("../x.png", "/a").climbedAboveRoot);
    // Only the first character is checked, because the rest depends on what the relative folder is
    // taken against.
    EXPECT_EQ(platform::resolveReference("x.png", "a/../b").path.substr(0, 1), "/") << "a relative folder is made absolute";
}

TEST(ResolvedReference, SchemesHostsAndDrives) {
    const Case cases[] = {
        {"http://example.org/a.png", K::Remote},
        {"HTTPS://example.org/a.png", K::Remote},
        {"mailto:someone@example.org", K::Remote},
        {"javascript:alert(1)", K::Script},
        {" Java\tScript:alert(1)#x", K::Script, "", "x"},
        {"vbscript:msgbox(1)", K::Script},
        {"data:text/html,<script>x</script>", K::Script, "data:text/html,<script>x</script>"},
        {"data: Text/HTML ;charset=utf-8;base64,AAAA", K::Script, "data: Text/HTML ;charset=utf-8;base64,AAAA"},
        {"data:application/xhtml+xml,<html/>", K::Script, "data:application/xhtml+xml,<html/>"},
        {"data:text/html", K::Data, "data:text/html"},  // no data without its ","
        {"data:text/plain,<script>", K::Data, "data:text/plain,<script>"},
        {"data:image/svg+xml,<svg/>", K::Data, "data:image/svg+xml,<svg/>"},
        {"javascript.html", K::File, "/books/set/javascript.html"},
        {"//example.org/a.css", K::Remote},
        {"\\\\server\\share\\a.png", K::Remote},
        {"file://server/a.png", K::Remote},
        {"data:image/png;base64,AAAA", K::Data, "data:image/png;base64,AAAA"},
        {" DATA:,a?b#c\n", K::Data, "DATA:,a?b", "c"},  // the query is data, the fragment is not
        {"file:///abs/a.png", K::File, "/abs/a.png"},
        {"FILE://localhost/abs/a%20b.png", K::File, "/abs/a b.png"},
        {"file:rel.png", K::File, "/books/set/rel.png"},
        {"///abs/a.png", K::File, "/abs/a.png"},
        {"C:\\pics\\a.jpg", K::Unusable},
        {"c:/pics/a.jpg", K::Unusable},
        {"C|/pics/a.jpg", K::Unusable},
        {"/C:/pics/a.jpg", K::Unusable},
        {"file:///C:/pics/a.jpg", K::Unusable},
        {"file://C:/pics/a.jpg", K::Unusable},
        {"sub/C:/a.jpg", K::File, "/books/set/sub/C:/a.jpg"},  // only a leading drive is one
        {"1a:b.png", K::File, "/books/set/1a:b.png"},          // no scheme starts with a digit
        {"a b:c.png", K::File, "/books/set/a b:c.png"},
    };
    for (const Case& c : cases) check(c, "/books/set");
    // The scheme is given in lower case, so callers can compare it with plain literals.
    EXPECT_EQ(platform::resolveReference("JavaScript:x", "/").scheme, "javascript");
}

// A remote reference keeps the address it loads; one that names a host without a scheme loads,
// on the web page it stood in, over the page's scheme.
TEST(ResolvedReference, RemoteReferencesLoadWhatTheWebPageLoaded) {
    // Each pair is a reference and the url expected for it. Only references that name a host
    // without a scheme are rewritten: they get "https:", lose outer blanks and inner tabs, and
    // have "\" turned into "/" up to the query or fragment.
    const std::pair<const char*, const char*> cases[] = {
        {"http://example.org/a.png", "http://example.org/a.png"},
        {" HTTPS://example.org/a b.png", " HTTPS://example.org/a b.png"},  // named schemes stay as written
        {"mailto:someone@example.org", "mailto:someone@example.org"},
        {"file://server/a.png", "file://server/a.png"},
        {"//fonts.example.org/f.woff", "https://fonts.example.org/f.woff"},
        {" //fonts.example.org/f.woff?v=1#x\\y\n", "https://fonts.example.org/f.woff?v=1#x\\y"},
        {"\\\\server\\share\\a.png?q=\\", "https://server/share/a.png?q=\\"},  // "\" is "/" before the query
        {"/\\example.org/a\tb.css", "https://example.org/ab.css"},
        {"//user@example.org:8080", "https://user@example.org:8080"},
    };
    for (const auto& [reference, url] : cases) {
        const ResolvedReference got = platform::resolveReference(reference, "/books/set");
        EXPECT_EQ(got.kind, K::Remote) << reference;
        EXPECT_EQ(got.url, url) << reference;
    }
    // url stays empty for whatever loads nothing from another host: "//localhost/a.png" names this
    // machine, and "///a.png" and "//" name no host.
    for (const char* local : {"//localhost/a.png", "///a.png", "//", "a.png", "#x", "data:,x"})
        EXPECT_EQ(platform::resolveReference(local, "/books/set").url, "") << local;
}

}  // namespace
