#!/usr/bin/python3
"""Checks the table of what a page may hold against its sources and against epubcheck:
the committed XhtmlElementTable.cpp is what make_xhtml_table.py writes from the DTD, and a book
whose one page holds every element of the table, each with every attribute the table allows
each container with every child the table allows and each element the table lets be empty
empty, is valid for epubcheck (no RSC-005).

    check_xhtml_table.py SOURCE_DIR
Exits 77 (skipped) when lxml or epubcheck is not installed.
"""
import os
import subprocess
import sys
import tempfile
import zipfile

EPUBCHECK = "/usr/share/java/epubcheck.jar"
# Required attributes with values that are valid wherever the element stands.
REQUIRED = {"img": ' src="p.png" alt=""', "area": ' alt=""', "bdo": ' dir="ltr"', "map": ' id="m{n}"',
            "meta": ' content="x"', "param": ' name="p"', "style": ' type="text/css"', "base": ' href="p.xhtml"'}
# The least content of the elements that must hold an element.
LEAST = {"ul": "<li>x</li>", "ol": "<li>x</li>", "dl": "<dd>x</dd>", "table": "<tr><td>x</td></tr>",
         "tr": "<td>x</td>", "tbody": "<tr><td>x</td></tr>", "thead": "<tr><td>x</td></tr>",
         "tfoot": "<tr><td>x</td></tr>", "map": '<area alt=""/>', "blockquote": "<p>x</p>"}
# Where an element that is not a block of the body can stand, "{}" for it.
CONTEXT = {"li": "<ul>{}</ul>", "dt": "<dl>{}<dd>x</dd></dl>", "dd": "<dl>{}</dl>",
           "td": "<table><tr>{}</tr></table>", "th": "<table><tr>{}</tr></table>", "tr": "<table>{}</table>",
           "tbody": "<table>{}</table>", "thead": "<table>{}<tbody><tr><td>x</td></tr></tbody></table>",
           "tfoot": "<table>{}<tbody><tr><td>x</td></tr></tbody></table>",
           "caption": "<table>{}<tr><td>x</td></tr></table>", "colgroup": "<table>{}<tr><td>x</td></tr></table>",
           "col": "<table>{}<tr><td>x</td></tr></table>", "area": '<p><map id="area{n}">{}</map></p>',
           "param": "<p><object>{}</object></p>"}
# Elements whose content models are sequences (html, head, table) or whose children may not mix
# (map: blocks or areas; object: its params first), which the table holds as sets.
SEQUENCES = {"html", "head", "table", "map", "object"}
HEAD_ONLY = {"title", "base", "meta", "link", "style"}

counter = [0]


def required(name):
    counter[0] += 1
    return REQUIRED.get(name, "").replace("{n}", str(counter[0]))


def value(name, values, kind):
    counter[0] += 1
    if values:
        return values[0]
    if kind == "Id":
        return "v%d" % counter[0]
    if kind in ("IdRef", "IdRefs"):
        return "target"
    if name in ("colspan", "rowspan", "span", "tabindex", "cellpadding", "cellspacing", "width", "height",
                "border", "charoff", "size"):
        return "1"
    if name in ("lang", "xml:lang", "hreflang"):
        return "en"
    return {"style": "color: red", "type": "text/css", "media": "screen", "charset": "utf-8",
            "datetime": "2020-01-01T00:00:00Z", "coords": "1,2,3", "char": ".", "accesskey": "a"}.get(name, "p.xhtml")


def attributes(table, name):
    return "".join(' %s="%s"' % (attribute, value(attribute, values, kind))
                   for attribute, (values, kind, _) in sorted(table[name][3].items())
                   if attribute != "id" or table[name][3][attribute][2])


def least(table, name, with_attributes=False):
    text = "x" if table[name][0] else ""
    inner = LEAST.get(name, text)
    attrs = attributes(table, name) if with_attributes else required(name)
    return "<%s%s>%s</%s>" % (name, attrs, inner, name)


def placed(table, name, element):
    if name in CONTEXT:
        counter[0] += 1
        return CONTEXT[name].replace("{n}", str(counter[0])).format(element)
    if name in table["body"][2]:
        return element
    return "<p>%s</p>" % element


def page(table):
    parts = ['<p id="target">t</p>']
    for name in sorted(set(table) - {"html", "head", "body"} - HEAD_ONLY):
        parts.append(placed(table, name, least(table, name, with_attributes=True)))
    for name, (_, may_be_empty, _, _) in sorted(table.items()):
        if may_be_empty and name not in HEAD_ONLY | {"html", "head", "body"}:
            parts.append(placed(table, name, "<%s%s></%s>" % (name, required(name), name)))
    for name, (_, _, children, _) in sorted(table.items()):
        if name in SEQUENCES or name in HEAD_ONLY or name == "body" or not children:
            continue
        kids = [c for c in children if c not in HEAD_ONLY and c not in CONTEXT or name in ("ul", "ol", "dl", "tr", "tbody", "thead", "tfoot", "colgroup")]
        content = "".join(least(table, c) for c in kids)
        parts.append(placed(table, name, "<%s%s>%s</%s>" % (name, required(name), content, name)))
    head = "<title%s>t</title><meta%s/><link%s/><style%s>p {}</style><base%s/>" % tuple(
        attributes(table, name) for name in ("title", "meta", "link", "style", "base"))
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.1//EN" '
            '"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd">\n<html xmlns="http://www.w3.org/1999/xhtml"%s>'
            "<head%s>%s</head><body%s>\n%s\n</body></html>\n" % (
                attributes(table, "html"), attributes(table, "head"), head, attributes(table, "body"), "\n".join(parts)))


def book(path, text):
    opf = ('<?xml version="1.0" encoding="UTF-8"?>\n<package xmlns="http://www.idpf.org/2007/opf" version="2.0" '
           'unique-identifier="id"><metadata xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:title>t</dc:title>'
           '<dc:language>en</dc:language><dc:identifier id="id">x</dc:identifier></metadata><manifest>'
           '<item id="p" href="p.xhtml" media-type="application/xhtml+xml"/>'
           '<item id="ncx" href="toc.ncx" media-type="application/x-dtbncx+xml"/></manifest>'
           '<spine toc="ncx"><itemref idref="p"/></spine></package>')
    ncx = ('<?xml version="1.0" encoding="UTF-8"?>\n<ncx xmlns="http://www.daisy.org/z3986/2005/ncx/" '
           'version="2005-1"><head><meta name="dtb:uid" content="x"/></head><docTitle><text>t</text></docTitle>'
           '<navMap><navPoint id="n" playOrder="1"><navLabel><text>t</text></navLabel><content src="p.xhtml"/>'
           '</navPoint></navMap></ncx>')
    container = ('<?xml version="1.0"?><container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:'
                 'container"><rootfiles><rootfile full-path="OEBPS/content.opf" '
                 'media-type="application/oebps-package+xml"/></rootfiles></container>')
    with zipfile.ZipFile(path, "w") as z:
        z.writestr(zipfile.ZipInfo("mimetype"), "application/epub+zip")
        for name, data in (("META-INF/container.xml", container), ("OEBPS/content.opf", opf),
                           ("OEBPS/toc.ncx", ncx), ("OEBPS/p.xhtml", text)):
            z.writestr(name, data, zipfile.ZIP_DEFLATED)


def main():
    source = sys.argv[1]
    sys.path.insert(0, os.path.join(source, "markup", "xhtml"))
    try:
        import make_xhtml_table
    except ImportError as error:
        print("SKIPPED: %s" % error)
        return 77
    if not os.path.exists(EPUBCHECK):
        print("SKIPPED: no " + EPUBCHECK)
        return 77
    table = make_xhtml_table.read(make_xhtml_table.DEFAULT_DTD)
    with open(make_xhtml_table.TABLE, encoding="ascii") as f:
        if f.read() != make_xhtml_table.render(table, make_xhtml_table.DEFAULT_DTD):
            print("markup/xhtml/XhtmlElementTable.cpp is not what make_xhtml_table.py writes")
            return 1
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "table.epub")
        book(path, page(table))
        report = subprocess.run(["java", "-jar", EPUBCHECK, path], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                text=True).stdout
    faults = [line for line in report.splitlines() if "RSC-005" in line or "FATAL" in line]
    print("\n".join(faults) or "epubcheck accepts every element, attribute and child of the table")
    return 1 if faults or "EPUBCheck completed" not in report else 0


if __name__ == "__main__":
    sys.exit(main())
