#!/usr/bin/python3
"""Builds an EPUB of pages page00001.html ... with ebooklib, the way a script does it: the pages
as they are (no cleaning), the images they reference beside them.

    ebooklib_book.py PAGES_DIR COUNT OUT.epub
"""
import os
import re
import sys

from ebooklib import epub


def main():
    pages, count, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    book = epub.EpubBook()
    book.set_identifier("benchmark-book")
    book.set_title("Benchmark book")
    book.set_language("en")
    book.add_author("Benchmark runner")
    chapters = []
    images = set()
    for n in range(1, count + 1):
        name = "page%05d.html" % n
        with open(os.path.join(pages, name), "rb") as f:
            content = f.read()
        chapter = epub.EpubHtml(title="Page %d" % n, file_name="Text/" + name, content=content)
        book.add_item(chapter)
        chapters.append(chapter)
        images.update(re.findall(rb'src="\.\./(images/[^"]+)"', content))
    for image in sorted(images):
        path = image.decode()
        with open(os.path.join(pages, "..", path), "rb") as f:
            book.add_item(epub.EpubItem(file_name=path, media_type="image/jpeg", content=f.read()))
    book.toc = chapters
    book.spine = chapters
    book.add_item(epub.EpubNcx())
    epub.write_epub(out, book)
    return 0


if __name__ == "__main__":
    sys.exit(main())
