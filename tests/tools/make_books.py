#!/usr/bin/env python3
"""Books laid out as other EPUB makers write them, and hostile or damaged books, for the tests.

make_books.py KIND PATH writes one book; the layouts follow what each maker puts where."""
import struct
import sys
import zipfile

CONTAINER = ('<?xml version="1.0"?>\n<container version="1.0" '
             'xmlns="urn:oasis:names:tc:opendocument:xmlns:container"><rootfiles>'
             '<rootfile full-path="%s" media-type="application/oebps-package+xml"/>'
             '</rootfiles></container>\n')


def package(items, prefix=''):
    """A package document whose manifest holds (href, media type) items, in that order."""
    p = prefix + ':' if prefix else ''
    xmlns = ' xmlns:%s="http://www.idpf.org/2007/opf"' % prefix if prefix else ' xmlns="http://www.idpf.org/2007/opf"'
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<%spackage%s version="3.0" unique-identifier="id">' % (p, xmlns),
             '<%smetadata xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:identifier id="id">x</dc:identifier>'
             '<dc:title>T</dc:title><dc:language>en</dc:language></%smetadata>' % (p, p),
             '<%smanifest>' % p]
    for number, (href, media_type) in enumerate(items):
        lines.append('<%sitem id="i%d" href="%s" media-type="%s"/>' % (p, number, href, media_type))
    lines += ['</%smanifest>' % p, '<%sspine><%sitemref idref="i0"/></%sspine>' % (p, p, p),
              '</%spackage>' % p]
    return '\n'.join(lines) + '\n'


def image(name):
    """Distinct bytes for every image, so that each can be recognised where it lands."""
    return b'\x89PNG\r\n\x1a\n' + name.encode('utf-8') * 3


def write(path, entries):
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as book:
        book.writestr(zipfile.ZipInfo('mimetype'), 'application/epub+zip')
        for name, data in entries:
            book.writestr(name, data)


def book(opf_path, items, files, prefix=''):
    """container.xml, the package and every file; items are (href, type), files (entry name, bytes)."""
    write(path_argument, [('META-INF/container.xml', CONTAINER % opf_path),
                          (opf_path, package(items, prefix))] + files)


def pandoc():
    # EPUB/ with media/ for the pictures, and an unlisted picture that is not part of the book.
    book('EPUB/content.opf',
         [('nav.xhtml', 'application/xhtml+xml'), ('text/ch001.xhtml', 'application/xhtml+xml'),
          ('media/file0.png', 'image/png'), ('media/cover.jpg', 'image/jpeg')],
         [('EPUB/nav.xhtml', '<html/>'), ('EPUB/text/ch001.xhtml', '<html/>'),
          ('EPUB/media/cover.jpg', image('cover')), ('EPUB/media/file0.png', image('file0')),
          ('EPUB/unlisted.png', image('unlisted'))])


def calibre():
    # The package at the root, pictures in images/ and beside it; names with spaces and
    # non-ASCII letters, percent-encoded in the manifest.
    book('content.opf',
         [('titlepage.xhtml', 'application/xhtml+xml'), ('cover.jpeg', 'image/jpeg'),
          ('images/Fig%201%20%C3%A4.png', 'image/png'), ('images/00002.gif', 'image/gif')],
         [('titlepage.xhtml', '<html/>'), ('cover.jpeg', image('cover')),
          ('images/Fig 1 \u00e4.png', image('fig1')), ('images/00002.gif', image('00002'))])


def sphinx():
    # Everything beside the package, pictures in _images/ and _static/, an SVG among them.
    book('content.opf',
         [('index.xhtml', 'application/xhtml+xml'), ('_images/diagram.svg', 'image/svg+xml'),
          ('_static/logo.png', 'image/png'), ('_static/basic.css', 'text/css')],
         [('index.xhtml', '<html/>'), ('_images/diagram.svg', image('diagram')),
          ('_static/logo.png', image('logo')), ('_static/basic.css', 'p {}')])


def docbook():
    # OEBPS/ with the pictures in a sub-folder and beside the pages, a prefixed package, and an
    # href that climbs out of the package's folder into a sibling one.
    book('OEBPS/content.opf',
         [('ch01.html', 'application/xhtml+xml'), ('figures/sub/fig1.png', 'image/png'),
          ('cover.png', 'image/png'), ('../shared/./logo.jpg', 'image/jpeg')],
         [('OEBPS/ch01.html', '<html/>'), ('OEBPS/figures/sub/fig1.png', image('fig1')),
          ('OEBPS/cover.png', image('cover')), ('shared/logo.jpg', image('logo'))],
         prefix='opf')


def missing_package():
    # container.xml names a package that is not there: every picture, in any folder.
    write(path_argument, [('META-INF/container.xml', CONTAINER % 'OEBPS/content.opf'),
                          ('OEBPS/text/a.xhtml', '<html/>'), ('art/one.jpg', image('one')),
                          ('OEBPS/deep/er/two.PNG', image('two')), ('notes.txt', 'text')])


def same_names():
    # Three pictures called fig.png, and one that is called like the second one will be renamed.
    files = [('OEBPS/Images/ch1/fig.png', image('ch1')), ('OEBPS/Images/ch2/fig.png', image('ch2')),
             ('OEBPS/Images/fig-2.png', image('fig-2')), ('OEBPS/Images/fig.png', image('top'))]
    book('OEBPS/content.opf', [(name[len('OEBPS/'):], 'image/png') for name, _ in files], files)


def huge_image():
    # One picture inflating to 4 GiB (in a 20 MB book), after a small one.
    with zipfile.ZipFile(path_argument, 'w', zipfile.ZIP_DEFLATED, compresslevel=1) as z:
        z.writestr('OEBPS/Images/small.png', image('small'))
        with z.open('OEBPS/Images/huge.png', 'w', force_zip64=True) as entry:
            piece = bytes(1 << 20)
            for _ in range(4096):
                entry.write(piece)


def shared_data():
    # Twenty directory records that all point at the data of one 50 MB picture.
    write(path_argument, [('OEBPS/Images/big.png', bytes(50 << 20))])
    data = bytearray(open(path_argument, 'rb').read())
    end = data.rfind(b'PK\x05\x06')
    count, size, offset = struct.unpack_from('<HII', data, end + 10)
    records = data[offset:offset + size]
    at = records.find(b'PK\x01\x02', 1)  # the picture's record, after the mimetype's
    record = bytes(records[at:])
    name_length = struct.unpack_from('<H', record, 28)[0]
    extra = bytearray()
    for number in range(2, 21):
        name = b'OEBPS/Images/big%02d.png' % number
        extra += record[:28] + struct.pack('<H', len(name)) + record[30:46] + name + record[46 + name_length:]
    records += extra
    tail = struct.pack('<4sHHHHIIH', b'PK\x05\x06', 0, 0, count + 19, count + 19, len(records), offset, 0)
    open(path_argument, 'wb').write(bytes(data[:offset]) + bytes(records) + tail)


if __name__ == '__main__':
    kind, path_argument = sys.argv[1], sys.argv[2]
    globals()[kind.replace('-', '_')]()
