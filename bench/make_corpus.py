#!/usr/bin/python3
"""Writes a seeded, reproducible set of book sources: HTML pages and the JPEG images they show.

    make_corpus.py OUT --pages N [--min-kb 5] [--max-kb 50] [--seed 1]

OUT/pages/page00001.html ... hold paragraphs, h1 to h3 headings, character entities and now and
then a relative reference to an image; OUT/images/img00001.jpg ... are real JPEG files of
100 to 400 KB, one per five pages. Every page and image depends only on the seed and its own
number, so a larger corpus of the same seed starts with the pages of a smaller one, and a corpus
already written is only completed.
"""
import argparse
import io
import os
import random
import sys

from PIL import Image

WORDS = (
    "the of and to in a is that for it as was with be by on not he this are or his from at which "
    "but have an they you were her she there been one all we their has would when if so no will "
    "what out more up said about into them some could time him than only other new two then its "
    "people very may first any know over after like our even most made also well way year down "
    "light river window morning letter harbour evening garden stone winter voice silence road "
    "journey memory paper candle kingdom promise shadow station market village summer question"
).split()
ENTITIES = ("&amp;", "&eacute;", "&mdash;", "&nbsp;", "&#8220;", "&#8221;", "&hellip;",
            "&copy;", "&lt;", "&gt;", "&uuml;", "&#x2014;", "&rsquo;", "&auml;", "&szlig;")
IMAGE_EVERY = 5
JPEG_MIN, JPEG_MAX = 100 * 1024, 400 * 1024


def sentence(rng):
    words = [rng.choice(WORDS) for _ in range(rng.randint(6, 22))]
    words[0] = words[0].capitalize()
    if rng.random() < 0.35:
        words.insert(rng.randrange(len(words)), rng.choice(ENTITIES))
    if rng.random() < 0.15:
        k = rng.randrange(len(words))
        words[k] = "<em>" + words[k] + "</em>"
    if rng.random() < 0.05:
        k = rng.randrange(len(words))
        words[k] = "<strong>" + words[k] + "</strong>"
    return " ".join(words) + rng.choice(".....?!")


def paragraph(rng):
    return "<p>" + " ".join(sentence(rng) for _ in range(rng.randint(2, 8))) + "</p>\n"


def image_tag(number, rng):
    return ('<p class="figure"><img src="../images/img%05d.jpg" alt="Figure %d" width="%d"></p>\n'
            % (number, number, rng.choice((200, 320, 480))))


def page(number, seed, min_kb, max_kb):
    rng = random.Random("page-%d-%d" % (seed, number))
    target = rng.randint(min_kb * 1024, max_kb * 1024)
    title = "Chapter %d" % number
    head = ('<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.01//EN">\n<html><head>\n'
            '<meta http-equiv="Content-Type" content="text/html; charset=utf-8">\n'
            "<title>%s</title></head>\n<body>\n<h1>%s</h1>\n" % (title, title))
    tail = "</body></html>\n"
    # The first page of every five shows an image of its own.
    images = []
    group = (number - 1) // IMAGE_EVERY + 1
    if (number - 1) % IMAGE_EVERY == 0:
        images.append(group)
    body = []
    size = len(head) + len(tail)
    section = 0
    while size < target:
        if rng.random() < 0.12:
            section += 1
            level = 2 if rng.random() < 0.6 else 3
            text = "<h%d>Section %d.%d %s</h%d>\n" % (level, number, section, rng.choice(WORDS), level)
        elif images and rng.random() < 0.2:
            text = image_tag(images.pop(), rng)
        else:
            text = paragraph(rng)
        body.append(text)
        size += len(text)
    body.extend(image_tag(n, rng) for n in images)
    return head + "".join(body) + tail


def noise_jpeg(rng, target, bytes_per_pixel, bounds=None):
    """A 4:3 JPEG of about `target` bytes, its pixels drawn from `rng`; `bytes_per_pixel`, what a
    pixel costs at its size, sets the first try. With `bounds` (least, most bytes) the picture is
    scaled until it lies within them."""
    # Noise compresses to about what a photograph does at this quality; a colour ramp under it
    # keeps the picture from being uniform grey.
    pixels = int(target / bytes_per_pixel)
    width = int((pixels * 4 / 3) ** 0.5)
    height = max(16, pixels // width)
    while True:
        noise = Image.frombytes("RGB", (width, height), rng.randbytes(width * height * 3))
        ramp = Image.linear_gradient("L").resize((width, height)).convert("RGB")
        picture = Image.blend(noise, ramp, 0.25)
        out = io.BytesIO()
        picture.save(out, "JPEG", quality=80)
        data = out.getvalue()
        if bounds is None or bounds[0] <= len(data) <= bounds[1]:
            return data
        scale = (target / len(data)) ** 0.5
        width, height = max(16, int(width * scale)), max(16, int(height * scale))


def jpeg(number, seed):
    rng = random.Random("image-%d-%d" % (seed, number))
    target = rng.randint(JPEG_MIN + 8 * 1024, JPEG_MAX - 24 * 1024)
    return noise_jpeg(rng, target, 0.62, (JPEG_MIN, JPEG_MAX))


def write_if_missing(path, data):
    if os.path.exists(path):
        return
    temporary = path + ".part"
    with open(temporary, "wb") as out:
        out.write(data)
    os.replace(temporary, path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("out")
    parser.add_argument("--pages", type=int, required=True)
    parser.add_argument("--min-kb", type=int, default=5)
    parser.add_argument("--max-kb", type=int, default=50)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    if args.pages < 1 or not 0 < args.min_kb <= args.max_kb:
        parser.error("need at least one page and 0 < min-kb <= max-kb")
    image_count = (args.pages + IMAGE_EVERY - 1) // IMAGE_EVERY
    os.makedirs(os.path.join(args.out, "pages"), exist_ok=True)
    os.makedirs(os.path.join(args.out, "images"), exist_ok=True)
    for n in range(1, image_count + 1):
        write_if_missing(os.path.join(args.out, "images", "img%05d.jpg" % n), jpeg(n, args.seed))
    for n in range(1, args.pages + 1):
        text = page(n, args.seed, args.min_kb, args.max_kb)
        write_if_missing(os.path.join(args.out, "pages", "page%05d.html" % n), text.encode("utf-8"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
