#!/usr/bin/python3
"""Writes the seed corpora of the fuzz targets from the test fixtures.

    make_corpus.py SOURCE_DIR OUT_DIR

OUT_DIR gets one folder per target (zip_reader, markup, xml_compare, css). Seeds are books laid out
like the exports (built from the golden package documents and the image fixtures), damaged
archives, the markup snippets of the import and book tests, the fixture pages, a few pages of a
real book, pages nested far deeper than any reader shows (which once cost time and memory as
the square of their size) and other pages whose cost once ran away (scripts/fuzz.sh runs every
seed whole under a time limit).
"""
import glob
import hashlib
import io
import os
import re
import sys
import warnings
import zipfile

SEPARATOR = b"\n--next-input--\n"  # as in FuzzSupport.h
UUIDS = ("0f8fad5b-d9cb-469f-a165-70867728950e", "7c9e6679-7425-40de-944b-e07fc1f90ae7")
HANDBOOK = "/usr/share/doc/debian-handbook/html/en-US"
HANDBOOK_PAGES = 8  # the smallest pages of the real book
# Deeply nested pages: what opens a level, what closes it, how many levels, and the element
# the levels sit in. 5 000 quotations took 9 s and 341 MB, 20 000 took 177 s and 4.9 GB, and
# 100 000 divs 32 s.
DEEP_PAGES = [
    (b"<blockquote>q ", b"</blockquote>", 5000, b""),
    (b"<blockquote>q ", b"</blockquote>", 20000, b""),
    (b"<div>d ", b"</div>", 100000, b""),
    (b"<span>s ", b"</span>", 20000, b"p"),
    (b"<ul><li>i ", b"</li></ul>", 20000, b""),
    (b"<table><tr><td>c ", b"</td></tr></table>", 10000, b""),
    (b"<div><p>unclosed ", b"", 20000, b""),
]

XHTML = b"<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>t</title></head><body>"
# Pages whose cost once ran away, as the reading sees them: a 106 KB page whose one entity of
# 100 000 characters, used 2 000 times, took 36 s and 2.4 GB; 80 000 attributes on one element,
# 155 s; 200 000 nested divs read as XML, 31 s; 8 MB of bare paragraphs would make the runs too
# slow for a seed and are left to the page benchmark.
HOSTILE_PAGES = [
    b"<!DOCTYPE html [<!ENTITY e \"" + b"x" * 100000 + b"\">]>" + XHTML + b"<p>" + b"&e;" * 2000 + b"</p></body></html>",
    b"<html><body><p" + b"".join(b" a%d=\"v\"" % i for i in range(80000)) + b">x</p></body></html>",
    XHTML + b"<div>" * 200000 + b"x" + b"</div>" * 200000 + b"</body></html>",
]


def read(path):
    with open(path, "rb") as f:
        return f.read()


class Corpus:
    def __init__(self, folder):
        self.folder = folder
        os.makedirs(folder, exist_ok=True)

    def add(self, data):
        name = hashlib.sha1(data).hexdigest()
        with open(os.path.join(self.folder, name), "wb") as f:
            f.write(data)


def package_documents(src, uuid):
    opf = read(os.path.join(src, "tests/package/golden/content.opf")).replace(b"@BOOK_ID@", uuid.encode())
    ncx = read(os.path.join(src, "tests/package/golden/toc.ncx")).replace(b"@BOOK_ID@", uuid.encode())
    return opf, ncx


def book_entries(src, uuid):
    opf, ncx = package_documents(src, uuid)
    page = (b'<?xml version="1.0" encoding="utf-8"?>\n<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.1//EN" '
            b'"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd">\n<html xmlns="http://www.w3.org/1999/xhtml">'
            b'<head><title>Part</title></head><body><h1 id="chapter_Id_1">One</h1>'
            b'<p><img src="../Images/secimage.jpg" alt="" /></p></body></html>\n')
    container = (b'<?xml version="1.0"?>\n<container version="1.0" '
                 b'xmlns="urn:oasis:names:tc:opendocument:xmlns:container"><rootfiles><rootfile '
                 b'full-path="OEBPS/content.opf" media-type="application/oebps-package+xml"/>'
                 b'</rootfiles></container>\n')
    return [
        ("mimetype", b"application/epub+zip", zipfile.ZIP_STORED),
        ("META-INF/container.xml", container, zipfile.ZIP_DEFLATED),
        ("OEBPS/content.opf", opf, zipfile.ZIP_DEFLATED),
        ("OEBPS/toc.ncx", ncx, zipfile.ZIP_DEFLATED),
        ("OEBPS/Text/Part.xhtml", page, zipfile.ZIP_DEFLATED),
        ("OEBPS/Images/secimage.jpg", read(os.path.join(src, "tests/fixtures/tiny.jpg")), zipfile.ZIP_STORED),
        ("OEBPS/Images/b.png", read(os.path.join(src, "tests/fixtures/small.png")), zipfile.ZIP_DEFLATED),
    ]


def zipped(entries):
    warnings.filterwarnings("ignore", "Duplicate name")  # doubled entries are meant
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w") as archive:
        for name, data, method in entries:
            info = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
            info.compress_type = method
            archive.writestr(info, data)
    return out.getvalue()


def zip_seeds(src, corpus):
    book = book_entries(src, UUIDS[0])
    other = book_entries(src, UUIDS[1])
    whole = zipped(book)
    corpus.add(whole)
    corpus.add(whole + SEPARATOR + zipped(other))
    # Different contents, a missing entry, a doubled entry, names with backslashes.
    changed = [(n, d.replace(b"One", b"Two"), m) for n, d, m in other]
    corpus.add(whole + SEPARATOR + zipped(changed))
    corpus.add(whole + SEPARATOR + zipped(book[:-1]))
    corpus.add(zipped(book + [book[-1]]) + SEPARATOR + zipped(book + [book[-2]]))
    corpus.add(zipped([(n.replace("/", "\\"), d, m) for n, d, m in book]))
    # Images named like folders, empty entries, an image folder nested elsewhere.
    corpus.add(zipped([("OEBPS/Images/", b"", zipfile.ZIP_STORED),
                       ("OEBPS/Images/..", b"x", zipfile.ZIP_STORED),
                       ("OEBPS/Images/empty.png", b"", zipfile.ZIP_STORED),
                       ("oebps/images/sub/../../../up.jpg", b"y", zipfile.ZIP_DEFLATED)]))
    corpus.add(zipped([("OEBPS/content.opf", b"<package", zipfile.ZIP_DEFLATED)]))
    # Cut short and with the central directory damaged.
    corpus.add(whole[: len(whole) // 2])
    corpus.add(whole[:-30] + b"\0" * 30)
    corpus.add(zipped([]))


def literals(path):
    """The C++ string literals of a test source that hold markup."""
    text = read(path).decode("utf-8", "replace")
    for match in re.finditer(r'"((?:[^"\\\n]|\\.)*)"', text):
        literal = match.group(1)
        if "<" not in literal:
            continue
        literal = re.sub(r'\\(["\\nt])', lambda m: {"n": "\n", "t": "\t"}.get(m.group(1), m.group(1)), literal)
        yield literal.encode("utf-8")


def markup_seeds(src, corpus):
    for pattern in ("tests/import/*.cpp", "tests/book/*.cpp", "tests/package/*.cpp", "tests/markup/*/*.cpp"):
        for path in sorted(glob.glob(os.path.join(src, pattern))):
            for literal in literals(path):
                corpus.add(literal)
    corpus.add(b"<html><head><title>t</title></head><body><p>Caf&eacute; AT&T <b>x<i>y</b>z</i>"
               b"<math id=\"m\"/><![if !supportLists]>1.<![endif]><img src=\"a b.jpg\"></p></body></html>")
    for open_tag, close_tag, levels, around in DEEP_PAGES:
        body = open_tag * levels + close_tag * levels
        if around:
            body = b"<" + around + b">" + body + b"</" + around + b">"
        corpus.add(b"<html><head><title>deep</title></head><body>" + body + b"</body></html>")
    for page in HOSTILE_PAGES:
        corpus.add(page)
    for path in sorted(glob.glob(os.path.join(src, "tests/fixtures/pages/*.html"))):
        corpus.add(read(path))
    # The same page in the encodings and forms the decoding tells apart.
    page = "<html><head><title>Gr\u00f6\u00dfe \u201ccaf\u00e9\u201d</title></head><body><p>\u20ac\x1b[1m</p></body></html>"
    corpus.add(b"\xff\xfe" + page.encode("utf-16-le"))
    corpus.add(b"\xfe\xff" + page.encode("utf-16-be"))
    corpus.add(page.replace("<head>", "<head><meta charset=\"windows-1252\">").encode("cp1252"))
    corpus.add(("<?xml version=\"1.0\" encoding=\"iso-8859-15\"?>" + page).encode("iso-8859-15", "replace"))
    corpus.add(page.replace("<head>", "<head><meta charset=\"iso-2022-jp\">").replace("\u00f6", "\u3042")
               .encode("iso-2022-jp", "replace"))
    corpus.add(b"<x:html xmlns:x=\"http://www.w3.org/1999/xhtml\"><x:head><x:title>t</x:title></x:head>"
               b"<x:body><x:div id=\"a\"/><x:p>x<x:br/>y</x:p></x:body></x:html>")
    pages = sorted(glob.glob(os.path.join(HANDBOOK, "*.html")), key=os.path.getsize)
    for path in pages[:HANDBOOK_PAGES]:
        corpus.add(read(path))


def xml_seeds(src, corpus):
    first = package_documents(src, UUIDS[0])
    second = package_documents(src, UUIDS[1])
    for a, b in zip(first, second):
        corpus.add(a)
        corpus.add(a + SEPARATOR + b)
        corpus.add(a + SEPARATOR + b.replace(b"ABC-123", b"ABC-124"))
        corpus.add(a + SEPARATOR + b.replace(b"urn:uuid:", b"isbn:"))


def css_seeds(src, corpus):
    """The style sheets of the fixtures and of the real book, and the CSS of the CSS tests."""
    for pattern in ("tests/fixtures/*/*/*.css", HANDBOOK + "/Common_Content/css/*.css"):
        for path in sorted(glob.glob(pattern if pattern.startswith("/") else os.path.join(src, pattern))):
            corpus.add(read(path))
    for path in sorted(glob.glob(os.path.join(src, "tests/markup/css/*.cpp"))):
        text = read(path).decode("utf-8", "replace")
        for match in re.finditer(r'"((?:[^"\\\n]|\\.)*)"', text):
            corpus.add(match.group(1).encode("utf-8"))
    corpus.add(b"@import url(\"\\61 .css\") print; p{background:url(\\62 .png)} /* url(c) */ q{content:'url(d)'}")
    corpus.add(b"url(" * 1000 + b"@media{" * 1000 + b"{[(" * 1000)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: make_corpus.py SOURCE_DIR OUT_DIR")
    src, out = sys.argv[1], sys.argv[2]
    zip_seeds(src, Corpus(os.path.join(out, "zip_reader")))
    markup_seeds(src, Corpus(os.path.join(out, "markup")))
    xml_seeds(src, Corpus(os.path.join(out, "xml_compare")))
    css_seeds(src, Corpus(os.path.join(out, "css")))


if __name__ == "__main__":
    main()
