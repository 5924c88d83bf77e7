#!/usr/bin/python3
"""Checks that the committed NamedReferenceTable.cpp is what make_named_references.py writes
from Debian's Python.

Usage: check_named_references.py SOURCE_ROOT
"""
import os
import sys


def main():
    source = sys.argv[1]
    sys.path.insert(0, os.path.join(source, "markup", "html"))
    import make_named_references
    with open(make_named_references.TABLE, encoding="ascii") as f:
        if f.read() != make_named_references.render(make_named_references.read()):
            print("markup/html/NamedReferenceTable.cpp is not what make_named_references.py writes")
            return 1
    print("the table of named references is what its generator writes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
