#!/usr/bin/python3
"""Checks that the committed ElementKindTable.cpp is what make_element_kinds.py writes from
Debian's lists (exit status 77, skipped, when the HTML 4.01 DTD is not installed).

Usage: check_element_kinds.py SOURCE_ROOT
"""
import os
import sys


def main():
    source = sys.argv[1]
    sys.path.insert(0, os.path.join(source, "markup", "html"))
    import make_element_kinds
    if not os.path.exists(make_element_kinds.DEFAULT_DTD):
        print("SKIPPED: no " + make_element_kinds.DEFAULT_DTD)
        return 77
    table = make_element_kinds.render(make_element_kinds.read(make_element_kinds.DEFAULT_DTD),
                                      make_element_kinds.DEFAULT_DTD)
    with open(make_element_kinds.TABLE, encoding="ascii") as f:
        if f.read() != table:
            print("markup/html/ElementKindTable.cpp is not what make_element_kinds.py writes")
            return 1
    print("the table of element kinds is what its generator writes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
