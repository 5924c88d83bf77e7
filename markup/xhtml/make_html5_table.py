#!/usr/bin/python3
"""Writes Html5ElementTable.cpp: what an EPUB 3 page may hold, read off the schema of EPUB 3
content documents that Debian's epubcheck carries (its XHTML 5 schema, from the Nu Html Checker's).

jing (Debian's libjing-java, which epubcheck needs) simplifies the schema: every element
definition becomes a define of its own, so that an element that holds different content where it
stands (an a in a paragraph holds phrasing only, one among blocks holds blocks) has one rule per
definition, and each rule names the rules of its children. A rule is what its definition allows,
regardless of order and number: the children, whether text may stand among them, whether it
may be empty, its attributes with their enumerated values (the roles a role may take on it),
whether they are required, and the sets of attributes of which it must carry one (a link needs
rel or itemprop). Left out, and so out of every page:
  - script and the event attributes (on...): a book runs no scripts;
  - the elements of other namespaces (SVG, MathML, epub:switch), which the page keeps as they are;
  - attributes given by a name class (wildcards), and prefixed ones other than xml:lang, epub:type
    and the ssml: attributes.
The attributes the schema's sources type as id references (for, headers, aria-labelledby, ...)
are marked so, for the ids of a page to follow when they are renamed.

Run from this folder: /usr/bin/python3 make_html5_table.py [path of epubcheck.jar]
"""
import os
import re
import subprocess
import sys
import tempfile
import zipfile

import lxml.etree

DEFAULT_JAR = "/usr/share/java/epubcheck.jar"
JING = "/usr/share/java/jing.jar"
SCHEMA = "com/adobe/epubcheck/schema/30/"
START = SCHEMA + "epub-xhtml-30.rnc"
TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "Html5ElementTable.cpp")

RNG = "{http://relaxng.org/ns/structure/1.0}"
XHTML = "http://www.w3.org/1999/xhtml"
PREFIXES = {"": "", "http://www.w3.org/XML/1998/namespace": "xml:", "http://www.idpf.org/2007/ops": "epub:",
            "http://www.w3.org/2001/10/synthesis": "ssml:"}
OUTSIDE = {"script"}
LANGUAGE = {"lang", "xml:lang", "hreflang", "srclang"}
ID_REFERENCE = re.compile(r"attribute\s+([\w:-]+)\s*\{\s*common\.data\.(idrefs?)\b")


class Content:
    """What a pattern allows: child defines, text, attributes, and whether it needs no element.
    What it requires of attributes is a conjunction of clauses, each a set of names of which one
    must be there (href, or else resource)."""

    def __init__(self):
        self.children = []
        self.text = False
        self.attributes = {}  # name -> [values or None for any text, required, datatype]
        self.nullable = True
        self.clauses = []

    def add_child(self, name):
        if name not in self.children:
            self.children.append(name)


def absorbed(clauses):
    """The clauses without repeats and without those a smaller one implies."""
    kept = []
    for clause in sorted(set(clauses), key=lambda c: (len(c), sorted(c))):
        if not any(other <= clause for other in kept):
            kept.append(clause)
    return kept


def attribute_name(pattern):
    name = pattern.get("name")
    if name is None:
        return None
    prefix = PREFIXES.get(pattern.get("ns", ""))
    if prefix is None:
        return None
    return prefix + name


def attribute_values(pattern):
    """The values an attribute's content allows, or None when it allows any text; its datatype."""
    values = set()
    datatype = None
    for node in pattern.iter(RNG + "*"):
        tag = node.tag[len(RNG):]
        if tag == "value":
            values.add(node.text or "")
        elif tag in ("data", "text", "list"):
            if tag == "data":
                datatype = datatype or node.get("type")
            return None, datatype
    return values, datatype


def merge_attribute(into, name, values, required, datatype):
    if name not in into:
        into[name] = [values, required, datatype]
        return
    old = into[name]
    old[0] = None if old[0] is None or values is None else old[0] | values
    old[1] = old[1] and required
    old[2] = old[2] or datatype


def analyse(pattern):
    """The Content of a pattern inside an element definition."""
    tag = pattern.tag[len(RNG):]
    out = Content()
    if tag == "ref":
        out.add_child(pattern.get("name"))
        out.nullable = False
    elif tag in ("text", "data", "value", "list"):
        out.text = True
    elif tag == "empty":
        pass
    elif tag == "notAllowed":
        out.nullable = False
    elif tag == "attribute":
        name = attribute_name(pattern)
        if name is not None and not name.startswith("on"):
            values, datatype = attribute_values(pattern)
            out.attributes[name] = [values, True, datatype]
            out.clauses = [frozenset([name])]
    elif tag in ("group", "interleave", "choice", "optional", "zeroOrMore", "oneOrMore", "mixed"):
        parts = [analyse(child) for child in pattern if isinstance(child.tag, str) and child.tag.startswith(RNG)]
        if tag == "choice":
            # A branch that is not allowed at all adds nothing to what the choice allows.
            parts = [p for p in parts if p.nullable or p.children or p.text or p.attributes] or parts
            out.nullable = any(p.nullable for p in parts)
        else:
            out.nullable = tag in ("optional", "zeroOrMore") or all(p.nullable for p in parts)
        out.text = tag == "mixed" or any(p.text for p in parts)
        for p in parts:
            for child in p.children:
                out.add_child(child)
        if tag in ("optional", "zeroOrMore"):
            out.clauses = []
        elif tag != "choice":
            out.clauses = absorbed([c for p in parts for c in p.clauses])
        elif parts and all(p.clauses for p in parts):
            clauses = parts[0].clauses
            for p in parts[1:]:
                clauses = absorbed([a | b for a in clauses for b in p.clauses])
            out.clauses = clauses
        names = set().union(*(p.attributes for p in parts)) if parts else set()
        for name in sorted(names):
            present = [p.attributes[name] for p in parts if name in p.attributes]
            if tag == "choice":
                required = len(present) == len(parts) and all(a[1] for a in present)
            else:
                required = tag not in ("optional", "zeroOrMore") and any(a[1] for a in present)
            for values, _, datatype in present:
                merge_attribute(out.attributes, name, values, required, datatype)
    return out


def id_references(schema_folder):
    """The attribute names the schema's sources type as id references: name -> IdRef or IdRefs."""
    found = {}
    for folder, _, files in os.walk(schema_folder):
        for name in files:
            if name.endswith(".rnc"):
                with open(os.path.join(folder, name), encoding="utf-8") as f:
                    for match in ID_REFERENCE.finditer(f.read()):
                        kind = "IdRefs" if match.group(2) == "idrefs" else "IdRef"
                        if found.get(match.group(1)) != "IdRefs":
                            found[match.group(1)] = kind
    return found


def kind_of(name, datatype, references):
    if name == "id":
        return "Id"
    if name in references:
        return references[name]
    if name in LANGUAGE:
        return "Language"
    return {"NMTOKEN": "NameToken", "NMTOKENS": "NameTokens", "nonNegativeInteger": "NonNegativeInteger",
            "anyURI": "Uri"}.get(datatype, "Text")


def read(jar_path):
    with tempfile.TemporaryDirectory() as work:
        with zipfile.ZipFile(jar_path) as jar:
            jar.extractall(work, [n for n in jar.namelist() if n.startswith(SCHEMA)])
        simplified = subprocess.run(["java", "-jar", JING, "-c", "-s", os.path.join(work, START)],
                                    stdout=subprocess.PIPE, check=True).stdout
        references = id_references(os.path.join(work, SCHEMA))
    grammar = lxml.etree.fromstring(simplified)
    start = grammar.find(RNG + "start/" + RNG + "ref").get("name")
    defines = {}
    for define in grammar.findall(RNG + "define"):
        element = define[0]
        if element.get("ns") != XHTML or element.get("name") in OUTSIDE:
            continue
        parts = [analyse(child) for child in element if isinstance(child.tag, str) and child.tag.startswith(RNG)]
        content = Content()
        content.nullable = all(p.nullable for p in parts)
        content.text = any(p.text for p in parts)
        for p in parts:
            for child in p.children:
                content.add_child(child)
            for name, (values, required, datatype) in p.attributes.items():
                merge_attribute(content.attributes, name, values, required, datatype)
        known = set(content.attributes)
        content.clauses = absorbed([c & known for p in parts for c in p.clauses if c & known])
        for name, attribute in content.attributes.items():
            attribute[1] = frozenset([name]) in content.clauses
        defines[define.get("name")] = (element.get("name"), content)
    # Children of other namespaces and left-out elements are no rules of this table.
    for _, content in defines.values():
        content.children = [c for c in content.children if c in defines]
    if start not in defines or len(defines) < 150:
        sys.exit("unexpected schema: %d element definitions" % len(defines))
    start, defines = merged(start, defines)
    return start, defines, references


def merged(start, defines):
    """The definitions with those that allow the same as one another made one (22 kinds of input
    hold the same, as do most of the ten of meta)."""
    canonical = {d: d for d in defines}
    while True:
        groups = {}
        for d, (name, content) in defines.items():
            attributes = tuple(sorted((n, tuple(sorted(v)) if v is not None else None, r, t)
                                      for n, (v, r, t) in content.attributes.items()))
            children = tuple(sorted({canonical[c] for c in content.children}))
            clauses = tuple(sorted(tuple(sorted(c)) for c in content.clauses))
            key = (name, content.text, content.nullable, attributes, children, clauses)
            groups.setdefault(key, []).append(d)
        changed = False
        for members in groups.values():
            first = min(members, key=lambda d: (len(d), d))
            for d in members:
                if canonical[d] != first:
                    canonical[d] = first
                    changed = True
        if not changed:
            break
    kept = {}
    for d, (name, content) in defines.items():
        if canonical[d] != d:
            continue
        children = []
        for c in content.children:
            if canonical[c] not in children:
                children.append(canonical[c])
        content.children = children
        kept[d] = (name, content)
    return canonical[start], kept


def u16(text):
    return 'u"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def ident(text):
    return re.sub(r"[^A-Za-z0-9]", "_", text)


def render(start, defines, references, jar_path):
    # Rules in order of their element's name, then their definition's; a rule's number is its index.
    order = sorted(defines, key=lambda d: (defines[d][0], d))
    index = {d: i for i, d in enumerate(order)}
    out = [
        "// Generated by make_html5_table.py from the XHTML 5 schema of %s; do not edit." % os.path.basename(jar_path),
        '#include "markup/xhtml/XhtmlElementTable.h"',
        "",
        "#include <algorithm>",
        "#include <iterator>",
        "",
        "namespace epub {",
        "",
        "namespace {",
        "",
        "extern const XhtmlElementRule html5Rules[];",
        "",
        "struct RuleOrder {",
        "    bool operator()(const XhtmlElementRule& rule, std::u16string_view name) const { return rule.name < name; }",
        "    bool operator()(std::u16string_view name, const XhtmlElementRule& rule) const { return name < rule.name; }",
        "};",
        "",
    ]
    # Shared arrays: many definitions allow the same children or the same attributes.
    value_arrays, attribute_arrays, child_arrays, choice_arrays = {}, {}, {}, {}

    def choices_array(clauses):
        key = tuple(sorted(tuple(sorted(c)) for c in clauses if len(c) > 1))
        if not key:
            return "nullptr"
        if key not in choice_arrays:
            name = "choices%d" % len(choice_arrays)
            for i, clause in enumerate(key):
                out.append("const char16_t* const %s_%d[] = {%s};" % (name, i, ", ".join([u16(n) for n in clause] + ["nullptr"])))
            out.append("const char16_t* const* const %s[] = {%s};" % (name, ", ".join(
                ["%s_%d" % (name, i) for i in range(len(key))] + ["nullptr"])))
            choice_arrays[key] = name
        return choice_arrays[key]

    def values_array(values):
        key = tuple(sorted(values))
        if key not in value_arrays:
            value_arrays[key] = "values%d" % len(value_arrays)
            out.append("const char16_t* const %s[] = {%s};" % (value_arrays[key], ", ".join([u16(v) for v in key] + ["nullptr"])))
        return value_arrays[key]

    def attributes_array(attributes):
        rows = []
        for name in sorted(attributes):
            values, required, datatype = attributes[name]
            table = values_array(values) if values else "nullptr"
            rows.append("    {%s, %s, XhtmlAttributeKind::%s, %s}," % (
                u16(name), table, kind_of(name, datatype, references), "true" if required else "false"))
        key = tuple(rows)
        if key not in attribute_arrays:
            attribute_arrays[key] = "attributes%d" % len(attribute_arrays)
            out.append("const XhtmlAttributeRule %s[] = {" % attribute_arrays[key])
            out.extend(rows or ["    {nullptr, nullptr, XhtmlAttributeKind::Text, false},"])
            out.append("};")
        return attribute_arrays[key], len(rows)

    def children_array(children):
        kids = sorted(children, key=lambda d: index[d])
        key = tuple(kids)
        if key not in child_arrays:
            name = "children%d" % len(child_arrays)
            child_arrays[key] = name
            out.append("const char16_t* const %s_names[] = {%s};" % (
                name, ", ".join([u16(defines[k][0]) for k in kids] + ["nullptr"])))
            out.append("const XhtmlElementRule* const %s_rules[] = {%s};" % (
                name, ", ".join(["&html5Rules[%d]" % index[k] for k in kids] + ["nullptr"])))
        return child_arrays[key]

    rules = []
    for define in order:
        name, content = defines[define]
        attributes, count = attributes_array(content.attributes)
        children = children_array(content.children)
        choices = choices_array(content.clauses)
        rules.append("    {%s, %s, %s, %s_names, %s, %d, %s_rules, %s},  // %s" % (
            u16(name), "true" if content.text else "false", "true" if content.nullable else "false",
            children, attributes, count, children, choices, define))
    out += [
        "",
        "const XhtmlElementRule html5Rules[] = {",
    ] + rules + [
        "};",
        "",
        "}  // namespace",
        "",
        "const XhtmlElementRule* html5RootRule() { return &html5Rules[%d]; }" % index[start],
        "",
        "std::pair<const XhtmlElementRule*, const XhtmlElementRule*> html5ElementRules(std::u16string_view name) {",
        "    return std::equal_range(std::begin(html5Rules), std::end(html5Rules), name, RuleOrder());",
        "}",
        "",
        "}  // namespace epub",
        "",
    ]
    return "\n".join(out)


def main():
    jar_path = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_JAR
    with open(TABLE, "w", encoding="ascii", newline="\n") as f:
        f.write(render(*read(jar_path), jar_path))


if __name__ == "__main__":
    main()
