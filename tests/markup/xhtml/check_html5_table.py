#!/usr/bin/python3
"""Checks that the committed Html5ElementTable.cpp is what make_html5_table.py writes from the
schema of Debian's epubcheck (exit status 77, skipped, when epubcheck, jing or lxml is missing).

Usage: check_html5_table.py SOURCE_ROOT
"""
import os
import sys


def main():
    source = sys.argv[1]
    sys.path.insert(0, os.path.join(source, "markup", "xhtml"))
    try:
        import make_html5_table
    except ImportError as error:
        print("SKIPPED: %s" % error)
        return 77
    for path in (make_html5_table.DEFAULT_JAR, make_html5_table.JING):
        if not os.path.exists(path):
            print("SKIPPED: no " + path)
            return 77
    table = make_html5_table.render(*make_html5_table.read(make_html5_table.DEFAULT_JAR), make_html5_table.DEFAULT_JAR)
    with open(make_html5_table.TABLE, encoding="ascii") as f:
        if f.read() != table:
            print("markup/xhtml/Html5ElementTable.cpp is not what make_html5_table.py writes")
            return 1
    print("the table of what an HTML5 page may hold is what its generator writes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
