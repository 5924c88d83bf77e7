#!/usr/bin/python3
"""Writes XhtmlElementTable.cpp: for every element of an EPUB 2 page, the elements and text it may
hold, whether it may be empty, and the attributes it may carry (with their enumerated values,
whether they are required, and the kind of value they take), read off the XHTML 1.1 DTD.

The DTD is read with lxml (python3-lxml), which follows its modules through the system's XML
catalog. Left out of the table, and so out of every page:
  - the forms and ruby modules, which the vocabulary of EPUB 2 pages does not include;
  - script and noscript, and the event attributes: an EPUB 2 page may not script;
  - #FIXED attributes (namespace declarations, xml:space, version), which the serializer writes
    or which mean nothing an author chose, and prefixed attributes other than xml:lang;
  - the attributes and children listed in NOT_IN_EPUB2, which the 2010 edition of the DTD added
    and the schema of EPUB 2 pages does not have; that schema also wants a blockquote and the
    body to hold an element (NOT_EMPTY_IN_EPUB2), and lets ins and del hold only what a span holds
    (INLINE_IN_EPUB2).
The attributes whose values are URIs, which lxml reports as plain text, are read off the
modules' declarations of them (%URI.datatype; and %URIs.datatype;).

Run from this folder: /usr/bin/python3 make_xhtml_table.py [path of xhtml11.dtd]
"""
import glob
import os
import re
import sys

import lxml.etree

DEFAULT_DTD = "/usr/share/xml/w3c-sgml-lib/schema/dtd/REC-xhtml11-20101123/xhtml11.dtd"
MODULES = "/usr/share/xml/w3c-sgml-lib/schema/dtd/REC-xhtml-modularization-20100729"
OUTSIDE_VOCABULARY = {
    "form", "input", "select", "option", "optgroup", "textarea", "label", "button", "fieldset",
    "legend", "ruby", "rb", "rbc", "rp", "rt", "rtc", "script", "noscript",
}
NOT_IN_EPUB2 = {("img", "name"), ("map", "style"), ("head", "object")}
NOT_EMPTY_IN_EPUB2 = {"blockquote", "body"}
INLINE_IN_EPUB2 = {"ins", "del"}
KINDS = {"id": "Id", "idref": "IdRef", "idrefs": "IdRefs", "nmtoken": "NameToken", "nmtokens": "NameTokens"}
# The DTD gives these as text; the schema of EPUB 2 pages holds them to RFC 3066 language tags.
LANGUAGE = {"lang", "xml:lang", "hreflang"}


def uri_attributes():
    """The names the modules declare with a URI value, namespace declarations aside."""
    names = set()
    for module in glob.glob(os.path.join(MODULES, "*.mod")):
        with open(module, encoding="ascii", errors="replace") as f:
            names.update(re.findall(r'^\s*"?([A-Za-z][\w.:-]*)\s+%URIs?\.datatype;', f.read(), re.M))
    names = {n for n in names if not n.startswith("xmlns")}
    if "href" not in names or "src" not in names:
        sys.exit("%s: no URI attributes found" % MODULES)
    return names


def flatten(content, names):
    """The names of the elements a content model mentions; whether it matches no children."""
    if content is None:
        return True
    if content.type == "element":
        names.append(content.name)
        nullable = False
    elif content.type == "pcdata":
        nullable = True
    else:
        left, right = flatten(content.left, names), flatten(content.right, names)
        nullable = (left or right) if content.type == "or" else (left and right)
    return nullable or content.occur in ("opt", "mult")


def qualified(attribute):
    return (attribute.prefix + ":" if attribute.prefix else "") + attribute.name


def kept(element, attribute):
    name = qualified(attribute)
    if attribute.default == "fixed" or name.startswith("on"):
        return False
    if attribute.prefix and name != "xml:lang":
        return False
    return (element, name) not in NOT_IN_EPUB2


def u16(text):
    return 'u"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def read(dtd_path):
    dtd = lxml.etree.DTD(dtd_path)
    uris = uri_attributes()
    elements = {}
    for element in dtd.iterelements():
        if element.name in OUTSIDE_VOCABULARY:
            continue
        names = []
        nullable = flatten(element.content, names)
        children = sorted(c for c in set(names) - OUTSIDE_VOCABULARY if (element.name, c) not in NOT_IN_EPUB2)
        attributes = {}
        for attribute in element.iterattributes():
            if not kept(element.name, attribute):
                continue
            values = sorted(attribute.values()) if attribute.type == "enumeration" else None
            kind = "Language" if qualified(attribute) in LANGUAGE else KINDS.get(attribute.type, "Text")
            if kind == "Text" and attribute.type == "cdata" and qualified(attribute) in uris:
                kind = "Uri"
            attributes[qualified(attribute)] = (values, kind, attribute.default == "required")
        may_be_empty = (nullable or element.type == "empty") and element.name not in NOT_EMPTY_IN_EPUB2
        elements[element.name] = (element.type == "mixed", may_be_empty, children, attributes)
    for name in INLINE_IN_EPUB2:
        text, may_be_empty, children, attributes = elements[name]
        elements[name] = (text, may_be_empty, [c for c in children if c in elements["span"][2]], attributes)
    if len(elements) != 65 or "html" not in elements or "body" not in elements["html"][2]:
        sys.exit("unexpected DTD: %d elements" % len(elements))
    return elements


def render(elements, dtd_path):
    out = [
        "// Generated by make_xhtml_table.py from the XHTML 1.1 DTD (%s); do not edit." % os.path.basename(dtd_path),
        '#include "markup/xhtml/XhtmlElementTable.h"',
        "",
        "#include <algorithm>",
        "#include <iterator>",
        "",
        "namespace epub {",
        "",
        "namespace {",
        "",
    ]
    for name, (_, _, children, attributes) in sorted(elements.items()):
        ident = name.replace("-", "_")
        out.append("const char16_t* const %s_children[] = {%s};" % (ident, ", ".join([u16(c) for c in children] + ["nullptr"])))
        for attribute, (values, _, _) in sorted(attributes.items()):
            if values:
                out.append("const char16_t* const %s_%s_values[] = {%s};" % (
                    ident, attribute.replace(":", "_").replace("-", "_"), ", ".join([u16(v) for v in values] + ["nullptr"])))
        out.append("const XhtmlAttributeRule %s_attributes[] = {" % ident)
        for attribute, (values, kind, required) in sorted(attributes.items()):
            value_table = "%s_%s_values" % (ident, attribute.replace(":", "_").replace("-", "_")) if values else "nullptr"
            out.append("    {%s, %s, XhtmlAttributeKind::%s, %s}," % (u16(attribute), value_table, kind,
                                                                     "true" if required else "false"))
        out.append("};")
        out.append("")
    out.append("const XhtmlElementRule elementRules[] = {")
    for name, (text, may_be_empty, _, attributes) in sorted(elements.items()):
        ident = name.replace("-", "_")
        out.append("    {%s, %s, %s, %s_children, %s_attributes, std::size(%s_attributes)}," % (
            u16(name), "true" if text else "false", "true" if may_be_empty else "false", ident, ident, ident))
    out += [
        "};",
        "",
        "}  // namespace",
        "",
        "const XhtmlElementRule* xhtmlElementRule(std::u16string_view name) {",
        "    const auto* end = std::end(elementRules);",
        "    const auto* found = std::lower_bound(std::begin(elementRules), end, name,",
        "                                         [](const XhtmlElementRule& rule, std::u16string_view key) { return rule.name < key; });",
        "    return found != end && found->name == name ? found : nullptr;",
        "}",
        "",
        "}  // namespace epub",
        "",
    ]
    return "\n".join(out)


TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "XhtmlElementTable.cpp")


def main():
    dtd_path = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_DTD
    with open(TABLE, "w", encoding="ascii", newline="\n") as f:
        f.write(render(read(dtd_path), dtd_path))


if __name__ == "__main__":
    main()
