#!/usr/bin/python3
"""Checks that the committed ForeignNameTable.cpp is what make_foreign_names.py writes from the
SVG 1.1 and MathML 3 DTDs (exit status 77, skipped, when they are not installed).

Usage: check_foreign_names.py SOURCE_ROOT
"""
import os
import sys


def main():
    source = sys.argv[1]
    sys.path.insert(0, os.path.join(source, "markup", "html"))
    import make_foreign_names as generator
    for path in (generator.DEFAULT_SVG_DTD, generator.DEFAULT_MATHML_DTD):
        if not os.path.exists(path):
            print("SKIPPED: no " + path)
            return 77
    table = generator.render(generator.read(generator.DEFAULT_SVG_DTD), generator.read(generator.DEFAULT_MATHML_DTD),
                             generator.DEFAULT_SVG_DTD, generator.DEFAULT_MATHML_DTD)
    with open(generator.TABLE, encoding="ascii") as f:
        if f.read() != table:
            print("markup/html/ForeignNameTable.cpp is not what make_foreign_names.py writes")
            return 1
    print("the table of SVG and MathML spellings is what its generator writes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
