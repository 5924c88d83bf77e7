#!/usr/bin/env python3
"""Checks the one-way layers of the source tree: every #include of a source file names a folder
its own folder may use, the libraries of one subsystem stay in the folders that wrap them, and
every source file starts with the line that says what it is for.

Usage: check_layers.py SOURCE_ROOT   (exit status 1 and a line per fault when any is found)
       check_layers.py --self-test   (the check finds each kind of fault in a small made-up tree)
"""
import os
import re
import sys
import tempfile

# Each folder and the folders it may include from, itself included. The order is the diagram of
# docs/internals.md: a folder may use only what lies below it.
# markup/ is split by subject, and its sub-folders are layers of their own, in this order.
MARKUP = ["markup/text", "markup/xml", "markup/html", "markup/css", "markup/xhtml"]
BELOW = {
    "platform": [],
    "core": ["platform"],
    "markup/text": ["platform"],
    "markup/xml": ["markup/text", "core", "platform"],
    "markup/html": ["markup/xml", "markup/text", "core", "platform"],
    "markup/css": ["markup/html", "markup/xml", "markup/text", "core", "platform"],
    "markup/xhtml": ["markup/css", "markup/html", "markup/xml", "markup/text", "core", "platform"],
    "book": MARKUP + ["core", "platform"],
    "import": ["book"] + MARKUP + ["core", "platform"],
    "package": ["book"] + MARKUP + ["core", "platform"],
    "export": ["package", "book"] + MARKUP + ["core", "platform"],
    "tools": ["core", "platform"],
    "hostapi": [],
    "plugin": ["export", "import", "package", "book"] + MARKUP + ["core", "platform", "tools",
               "hostapi"],
    "host": ["hostapi", "platform"],
}

# System headers that belong to one part of the tree only.
LIBRARY_HOMES = [
    (re.compile(r"^(lua\.hpp|lua\.h|lauxlib\.h|lualib\.h)$"), {"plugin", "host"}),
    (re.compile(r"^tidy/"), {"markup/html"}),
    (re.compile(r"^zip\.h$"), {"export", "tools"}),
    (re.compile(r"^tinyxml2\.h$"), {"tools"}),
    (re.compile(r"^log4cplus/"), {"hostapi", "plugin", "host"}),
]

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SOURCE_ENDINGS = (".h", ".cpp", ".inl")


def folder_of(relative):
    """The layer a path (relative to the root, with "/") lies in: the longest folder of BELOW it
    starts with; None when it lies in none."""
    found = None
    for folder in BELOW:
        if relative == folder or relative.startswith(folder + "/"):
            if found is None or len(folder) > len(found):
                found = folder
    return found


def source_files(root):
    for directory, _, names in os.walk(root):
        relative = os.path.relpath(directory, root).replace(os.sep, "/")
        folder = folder_of(relative)
        if folder is None:
            continue
        for name in sorted(names):
            if name.endswith(SOURCE_ENDINGS):
                yield folder, os.path.join(directory, name)


def purpose_line_fault(lines):
    """The first line says what the file is for: a comment, after '#pragma once' in a header."""
    body = [line for line in lines if line.strip()]
    if body and body[0].strip() == "#pragma once":
        body = body[1:]
    if not body or not body[0].lstrip().startswith("//"):
        return "does not start with a line that says what it is for"
    return None


def check_file(folder, path, root):
    faults = []
    relative = os.path.relpath(path, root)
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    fault = purpose_line_fault(lines)
    if fault:
        faults.append(f"{relative}: {fault}")
    allowed = set(BELOW[folder]) | {folder}
    for number, line in enumerate(lines, 1):
        match = INCLUDE.match(line)
        if not match:
            continue
        kind, name = match.groups()
        if kind == '"':
            target = folder_of(os.path.dirname(name)) if "/" in name else folder
            if target not in BELOW:
                faults.append(f"{relative}:{number}: includes \"{name}\", which names no folder")
            elif target not in allowed:
                faults.append(f"{relative}:{number}: {folder}/ may not include {target}/ (\"{name}\")")
        else:
            for pattern, homes in LIBRARY_HOMES:
                if pattern.search(name) and folder not in homes:
                    faults.append(f"{relative}:{number}: <{name}> belongs in {', '.join(sorted(homes))}/")
    return faults


def check_tree(root):
    faults = []
    for folder, path in source_files(root):
        faults.extend(check_file(folder, path, root))
    return faults


def self_test():
    """Each fault the check exists for, in a tree of its own, must be found."""
    cases = {
        "upward include": ("platform/A.h", '#pragma once\n// A.\n#include "book/B.h"\n'),
        "Lua outside plugin": ("tools/A.cpp", '// A.\n#include <lua.hpp>\n'),
        "unknown folder": ("core/A.cpp", '// A.\n#include "nowhere/B.h"\n'),
        "no purpose line": ("book/A.cpp", '#include "book/A.h"\n'),
    }
    failed = 0
    for label, (name, text) in cases.items():
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, os.path.dirname(name)))
            with open(os.path.join(root, name), "w", encoding="utf-8") as f:
                f.write(text)
            if not check_tree(root):
                print(f"self-test: {label} was not found")
                failed += 1
    with tempfile.TemporaryDirectory() as root:
        os.makedirs(os.path.join(root, "plugin"))
        with open(os.path.join(root, "plugin", "A.cpp"), "w", encoding="utf-8") as f:
            f.write('// A.\n#include <lua.hpp>\n#include "export/B.h"\n#include "hostapi/C.h"\n')
        if check_tree(root):
            print("self-test: a sound plugin/ file was faulted")
            failed += 1
    print("self-test: " + ("failed" if failed else "every kind of fault is found"))
    return 1 if failed else 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    root = sys.argv[1]
    faults = check_tree(root)
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} layer fault(s)")
        return 1
    print("layers: every include points down")
    return 0


if __name__ == "__main__":
    sys.exit(main())
