// What a relative URL in a file names: another place on the net, the same document, or a local file.
#include <gtest/gtest.h>

#include "platform/LocalReference.h"

namespace {

using platform::LocalReference;

TEST(LocalReference, TellsRemoteSameDocumentAndFiles) {
    // `hasFragment` tells "b.html#" from "b.html": the fragment is empty in both, but only the
    // first has one.
    struct Case {
        std::u16string reference;
        LocalReference::Kind kind;
        std::u16string path;
        std::u16string fragment;
        bool hasFragment;
    };
    using K = LocalReference::Kind;
    // Against "/books/set", "../other/./c.html?x=1#a%20b" loses its query and becomes
    // "/books/other/c.html". The path is percent-decoded, while the fragment stays "a%20b" as
    // written. Going up past the root stops at the root, and a colon after a slash, as in
    // "sub/page:1.html", does not make a scheme. White space around a reference is dropped.
    const Case cases[] = {
        {u"http://example.org/a.html", K::Remote, u"", u"", false},
        {u"mailto:someone@example.org", K::Remote, u"", u"", false},
        {u"data:image/png;base64,AAAA", K::Remote, u"", u"", false},
        {u"//example.org/a.css", K::Remote, u"", u"", false},
        {u"", K::SameDocument, u"", u"", false},
        {u"#part", K::SameDocument, u"", u"part", true},
        {u"?q=1#x", K::SameDocument, u"", u"x", true},
        {u"b.html", K::File, u"/books/set/b.html", u"", false},
        {u"  b.html#top \n", K::File, u"/books/set/b.html", u"top", true},
        {u"b.html#", K::File, u"/books/set/b.html", u"", true},
        {u"../other/./c.html?x=1#a%20b", K::File, u"/books/other/c.html", u"a%20b", true},
        {u"three%20page.html", K::File, u"/books/set/three page.html", u"", false},
        {u"sub/page:1.html", K::File, u"/books/set/sub/page:1.html", u"", false},
        {u"../../../../../x.css", K::File, u"/x.css", u"", false},
        {u"/abs//path/./d.html", K::File, u"/abs/path/d.html", u"", false},
        {u"%FF.html", K::File, u"", u"", false},  // not UTF-8 once decoded: names no file
    };
    for (const Case& c : cases) {
        // The second argument is the folder that holds the referring document, not the document
        // itself.
        const LocalReference got = platform::resolveLocalReference(c.reference, u"/books/set");
        // Narrowing each UTF-16 unit to a char loses nothing here, as the references are all
        // ASCII.
        SCOPED_TRACE(std::string(c.reference.begin(), c.reference.end()));
        EXPECT_EQ(got.kind, c.kind);
        EXPECT_EQ(got.path, c.path);
        EXPECT_EQ(got.fragment, c.fragment);
        EXPECT_EQ(got.hasFragment, c.hasFragment);
    }
}

}  // namespace
