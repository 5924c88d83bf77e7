#!/usr/bin/env python3
"""Checks the one-way layers of the source tree and of its tests: every #include of a source file
names a folder its own folder may use, and of a folder with a public header set only those
headers; the libraries of one subsystem stay in the folders that wrap them; every source file
lies in a layer and starts with the line that says what it is for. A test in tests/X includes
only what X may include (X's own internal headers too), plus tests/support as far as the
support it includes itself stays within that; the test program of X links only libraries of
what X may include.

Usage: check_layers.py SOURCE_ROOT   (exit status 1 and a line per fault when any is found)
       check_layers.py --self-test   (the check finds each kind of fault in a small made-up tree)
"""
import os
import re
import sys
import tempfile

# markup/ is split by subject, and its sub-folders are layers of their own, in this order.
MARKUP = ["markup/text", "markup/xml", "markup/html", "markup/css", "markup/xhtml"]

# Each folder and the folders it may include from, itself included. The order is the diagram of
# docs/internals.md: a folder may use only what lies below it.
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
    "hostapi": ["platform"],
    "plugin": ["export", "import", "package", "book"] + MARKUP + ["core", "platform", "tools",
               "hostapi"],
    "host": ["hostapi", "platform"],
}

# The headers other folders may include, for the folders that keep the rest to themselves.
PUBLIC = {
    "markup/text": {"PageDecoding.h", "XmlTextFilter.h"},
    "markup/xml": {"DocumentElements.h", "ExpansionCount.h", "XhtmlEntities.h", "XhtmlSerializing.h", "XmlLibrary.h",
                   "XmlNameChars.h", "XmlReleased.h", "XmlWriter.h"},
    "markup/html": {"ElementKinds.h", "HtmlStartTags.h", "MarkupCleaning.h", "MarkupLimits.h", "NamedReferences.h"},
    "markup/css": {"CssReferences.h", "CssRuleFilter.h", "PresentationalStyles.h", "StyleHints.h", "StyleRuleText.h"},
    "markup/xhtml": {"AccessibleMarkup.h", "MathFallback.h", "PageFeatures.h", "PageVersion.h", "PartTypes.h", "PictureLayout.h", "XhtmlParsing.h",
                     "XhtmlValidity.h", "XmlPageReading.h"},
    "tools": {"EPubComparison.h", "EPubExtraction.h"},
}

# System headers that belong to some parts of the tree only. Xerces-C stays in the folders that
# work on the pages' documents.
LIBRARY_HOMES = [
    (re.compile(r"^(lua\.hpp|lua\.h|lauxlib\.h|lualib\.h)$"), {"plugin", "host"}),
    (re.compile(r"^tidy/"), {"markup/html"}),
    (re.compile(r"^xercesc/"), {"markup/xml", "markup/css", "markup/xhtml", "book", "import", "package"}),
    (re.compile(r"^zip\.h$"), {"export", "tools"}),
    (re.compile(r"^tinyxml2\.h$"), {"tools"}),
    (re.compile(r"^log4cplus/"), {"hostapi", "plugin", "host"}),
]

# The test folders that mirror no layer: the shared support, whose level is what it includes,
# and the fuzz targets, which drive the inner parts of several folders directly.
SUPPORT = "tests/support"
FUZZ = "tests/fuzz"
# The folders of tests/ that hold no C++.
NOT_CODE = {"tests/fixtures", "tests/layers", "tests/scripts"}
TESTS_CMAKE = "tests/CMakeLists.txt"
# Libraries of the tests' support, and the folders they bring with them.
SUPPORT_LIBRARIES = {
    "epub_testsupport": [],
    "epub_testsupport_zip": [],
    "epub_testsupport_book": ["book"],
    "epub_testsupport_script": ["plugin", "hostapi"],
}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
ADD_TESTS = re.compile(r"^\s*add_epub_tests\(\s*([\w/]+)((?:\s+[\w:]+)*)\s*\)", re.MULTILINE)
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


def library_folders(name):
    """The folders a CMake library of ours holds; None for a name that is no library of ours."""
    if name in SUPPORT_LIBRARIES:
        return SUPPORT_LIBRARIES[name]
    if name == "epub_script":
        return ["plugin"]
    if name == "epub_markup":
        return MARKUP
    folder = name[len("epub_"):].replace("markup_", "markup/", 1)
    return [folder] if name.startswith("epub_") and folder in BELOW else None


def read_lines(path):
    with open(path, encoding="utf-8") as f:
        return f.read().splitlines()


def includes(lines):
    for number, line in enumerate(lines, 1):
        match = INCLUDE.match(line)
        if match:
            yield number, match.group(1), match.group(2)


def purpose_line_fault(lines):
    """The first line says what the file is for: a comment, after '#pragma once' in a header."""
    body = [line for line in lines if line.strip()]
    if body and body[0].strip() == "#pragma once":
        body = body[1:]
    if not body or not body[0].lstrip().startswith("//"):
        return "does not start with a line that says what it is for"
    return None


def source_files(root, top):
    """(relative folder, path) of every source file under root/top."""
    for directory, _, names in os.walk(os.path.join(root, top)):
        relative = os.path.relpath(directory, root).replace(os.sep, "/")
        for name in sorted(names):
            if name.endswith(SOURCE_ENDINGS):
                yield relative, os.path.join(directory, name)


def layer_fault(user, allowed, target, name, internal_ok):
    """The fault of an include of "name" (in layer target) by user, or None."""
    if target not in allowed:
        return f"{user}/ may not include {target}/ (\"{name}\")"
    if target != user and not internal_ok and target in PUBLIC and os.path.basename(name) not in PUBLIC[target]:
        return f"\"{name}\" is internal to {target}/ (its public headers: {', '.join(sorted(PUBLIC[target]))})"
    return None


def library_fault(user, name):
    for pattern, homes in LIBRARY_HOMES:
        if pattern.search(name) and user not in homes:
            return f"<{name}> belongs in {', '.join(sorted(homes))}/"
    return None


def check_source(folder, path, root):
    faults = []
    relative = os.path.relpath(path, root)
    lines = read_lines(path)
    fault = purpose_line_fault(lines)
    if fault:
        faults.append(f"{relative}: {fault}")
    allowed = set(BELOW[folder]) | {folder}
    for number, kind, name in includes(lines):
        if kind == '"':
            target = folder_of(os.path.dirname(name)) if "/" in name else folder
            fault = (f"includes \"{name}\", which names no folder" if target is None
                     else layer_fault(folder, allowed, target, name, False))
        else:
            fault = library_fault(folder, name)
        if fault:
            faults.append(f"{relative}:{number}: {fault}")
    return faults


class Support:
    """The folders each file of tests/support reaches, through its own includes and those of
    the support it includes: its header and its source together, since the test links both."""

    def __init__(self, root):
        self.root = root
        self.reach = {}

    def resolve(self, name):
        """The support file an include names ("support/X.h", or "X.h" from a test's include
        path or from within tests/support), or None."""
        support = os.path.abspath(os.path.join(self.root, SUPPORT))
        for candidate in (os.path.join(self.root, "tests", name), os.path.join(support, name)):
            candidate = os.path.abspath(candidate)
            if os.path.dirname(candidate) == support and os.path.isfile(candidate):
                return candidate
        return None

    def folders(self, path, seen=None):
        if path in self.reach:
            return self.reach[path]
        seen = (seen or set()) | {path}
        reached = set()
        stem = os.path.splitext(path)[0]
        for part in (stem + ".h", stem + ".cpp"):
            if not os.path.isfile(part):
                continue
            for _, kind, name in includes(read_lines(part)):
                if kind != '"':
                    continue
                inner = self.resolve(name)
                if inner:
                    if inner not in seen:
                        reached |= self.folders(inner, seen)
                elif "/" in name and folder_of(os.path.dirname(name)):
                    reached.add(folder_of(os.path.dirname(name)))
        self.reach[path] = reached
        return reached


def check_test(relative_folder, path, root, support):
    """A test's includes: those of its layer, its own folder's helpers, and support within reach."""
    faults = []
    relative = os.path.relpath(path, root)
    layer = folder_of(relative_folder[len("tests/"):])
    fuzz = relative_folder == FUZZ or relative_folder.startswith(FUZZ + "/")
    if layer is None and not fuzz:
        return [f"{relative}: a test in tests/ that mirrors no folder of the layers"]
    allowed = set(BELOW) if fuzz else set(BELOW[layer]) | {layer}
    for number, kind, name in includes(read_lines(path)):
        fault = None
        if kind == '<':
            fault = None if fuzz else library_fault(layer, name)
        elif os.path.isfile(os.path.join(os.path.dirname(path), name)) and "/" not in name:
            continue  # a helper of the test's own folder
        elif support.resolve(name):
            reached = support.folders(support.resolve(name))
            above = sorted(reached - allowed)
            if above:
                fault = f"\"{name}\" brings in {', '.join(f + '/' for f in above)}, which tests/{layer}/ may not use"
        elif "/" in name and folder_of(os.path.dirname(name)):
            fault = layer_fault(layer or "tests/fuzz", allowed, folder_of(os.path.dirname(name)), name, fuzz)
        else:
            fault = f"includes \"{name}\", which is neither a layer's header, nor support, nor a helper beside it"
        if fault:
            faults.append(f"{relative}:{number}: {fault}")
    return faults


def check_test_programs(root):
    """Each test program of tests/CMakeLists.txt links only what its folder may use."""
    path = os.path.join(root, TESTS_CMAKE)
    if not os.path.isfile(path):
        return []
    with open(path, encoding="utf-8") as f:
        text = f.read()
    faults = []
    for match in ADD_TESTS.finditer(text):
        folder, libraries = match.group(1), match.group(2).split()
        if folder not in BELOW:
            faults.append(f"{TESTS_CMAKE}: add_epub_tests({folder}) names no folder of the layers")
            continue
        allowed = set(BELOW[folder]) | {folder}
        for library in libraries:
            if not library.startswith("epub_"):
                continue
            folders = library_folders(library)
            if folders is None:
                faults.append(f"{TESTS_CMAKE}: test_{folder} links {library}, which is no library of ours")
                continue
            above = [f for f in folders if f not in allowed]
            if above:
                faults.append(f"{TESTS_CMAKE}: test_{folder.replace('/', '_')} links {library}, which holds "
                              f"{', '.join(f + '/' for f in above)}")
    return faults


def check_tree(root):
    faults = []
    tops = sorted({folder.split("/", 1)[0] for folder in BELOW})
    for top in tops:
        for relative_folder, path in source_files(root, top):
            folder = folder_of(relative_folder)
            if folder is None:
                faults.append(f"{os.path.relpath(path, root)}: lies in {top}/ but in none of its layers")
            else:
                faults.extend(check_source(folder, path, root))
    support = Support(root)
    for relative_folder, path in source_files(root, "tests"):
        if relative_folder == SUPPORT or relative_folder in NOT_CODE:
            continue
        faults.extend(check_test(relative_folder, path, root, support))
    faults.extend(check_test_programs(root))
    return faults


def write_tree(root, files):
    for name, text in files.items():
        os.makedirs(os.path.join(root, os.path.dirname(name)), exist_ok=True)
        with open(os.path.join(root, name), "w", encoding="utf-8") as f:
            f.write(text)


def self_test():
    """Each fault the check exists for, in a tree of its own, must be found; sound trees pass."""
    faulty = {
        "upward include": {"platform/A.h": '#pragma once\n// A.\n#include "book/B.h"\n'},
        "Lua outside plugin": {"tools/A.cpp": '// A.\n#include <lua.hpp>\n'},
        "Xerces outside the page folders": {"export/A.cpp": '// A.\n#include <xercesc/dom/DOM.hpp>\n'},
        "Tidy outside markup/html": {"markup/xhtml/A.cpp": '// A.\n#include <tidy/tidy.h>\n'},
        "unknown folder": {"core/A.cpp": '// A.\n#include "nowhere/B.h"\n'},
        "no purpose line": {"book/A.cpp": '#include "book/A.h"\n'},
        "markup sub-folder including upward": {"markup/xml/A.cpp": '// A.\n#include "markup/xhtml/XhtmlParsing.h"\n'},
        "source in markup/ outside its sub-folders": {"markup/A.cpp": "// A.\n"},
        "another folder's internal header": {"book/A.cpp": '// A.\n#include "markup/html/MarkupRepairs.h"\n'},
        "a sibling's internal header": {"markup/xhtml/A.cpp": '// A.\n#include "markup/html/TidyMemory.h"\n'},
        "test including upward": {"tests/book/ATest.cpp": '// A.\n#include "import/B.h"\n'},
        "test including another folder's internal header":
            {"tests/book/ATest.cpp": '// A.\n#include "markup/xhtml/XhtmlIds.h"\n'},
        "test with Xerces outside the page folders": {"tests/plugin/ATest.cpp": '// A.\n#include <xercesc/dom/DOM.hpp>\n'},
        "test reaching upward through support": {
            "tests/support/Up.h": "#pragma once\n// Up.\n",
            "tests/support/Up.cpp": '// Up.\n#include "Up.h"\n#include "plugin/B.h"\n',
            "tests/book/ATest.cpp": '// A.\n#include "support/Up.h"\n',
        },
        "test mirroring no folder": {"tests/nowhere/ATest.cpp": "// A.\n"},
        "test program linking an upper library": {"tests/CMakeLists.txt": "add_epub_tests(book epub_book epub_import)\n"},
        "markup test program linking all of markup":
            {"tests/CMakeLists.txt": "add_epub_tests(markup/html epub_markup)\n"},
    }
    sound = {
        "tests/CMakeLists.txt": "add_epub_tests(markup/html epub_markup_html)\n"
                                "add_epub_tests(plugin epub_testsupport_script epub_testsupport_zip)\n",
        "plugin/A.cpp": '// A.\n#include <lua.hpp>\n#include "export/B.h"\n#include "hostapi/C.h"\n'
                        '#include "markup/xhtml/XhtmlParsing.h"\n',
        "markup/html/A.cpp": '// A.\n#include "markup/html/MarkupLimits.h"\n#include "markup/xml/XmlLibrary.h"\n',
        "tests/support/Lua.h": "#pragma once\n// Lua.\n",
        "tests/support/Lua.cpp": '// Lua.\n#include "Lua.h"\n#include "plugin/B.h"\n',
        "tests/plugin/ATest.cpp": '// A.\n#include "Helper.h"\n#include "support/Lua.h"\n#include "tools/EPubComparison.h"\n',
        "tests/plugin/Helper.h": "#pragma once\n// Helper.\n",
        "tests/markup/html/ATest.cpp": '// A.\n#include "markup/html/MarkupLimits.h"\n',
        "tests/fuzz/fuzz_a.cpp": '// A.\n#include "tools/CZipReader.h"\n#include "markup/html/TidyMemory.h"\n',
    }
    failed = 0
    for label, files in faulty.items():
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, files)
            if not check_tree(root):
                print(f"self-test: {label} was not found")
                failed += 1
    with tempfile.TemporaryDirectory() as root:
        write_tree(root, sound)
        for fault in check_tree(root):
            print(f"self-test: a sound tree was faulted: {fault}")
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
