#!/usr/bin/python3
"""Measures what a book costs: the plug-in, driven through epubhost, against its floors and peers.

    run_bench.py --build BUILD_DIR [--reps N] [--only GROUP,...] [--table-out FILE]

Groups: image (200 photos, one page each, against zip -9 of the exported tree and the in-process
floor), text (text-heavy export against the in-process floor, the tidy command floor, pandoc,
calibre and ebooklib), scaling (50 to 3200 pages), tools (CompareEPubs and FromEPub against unzip),
cores (four books exported with one worker and with one per processor, against the single-thread
and the parallel floor).
The in-process floor (bench_export_floor) is two libtidy runs per page with the plug-in's options
and raw level-9 deflate with CRC-32 of every distinct file the book needs; the cores group counts
three runs per page, and its parallel floor shares that work among one process per processor.
Each repetition runs our command and its references one after the other, in an order that turns
round from one repetition to the next, and every ratio is taken within a repetition: other load
on the machine moves both sides of a pair alike. Wall time is measured around the process, peak
memory is GNU time's largest resident set of the process and of any process it waited for, CPU
time the user and system time of them all.
"""
import argparse
import os
import random
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import pages_bench

HERE = os.path.dirname(os.path.abspath(__file__))
PYTHON = "/usr/bin/python3"
GNU_TIME = "/usr/bin/time"
TEXT_PAGES = 200
PHOTOS = 200
# make_corpus.py writes one JPEG per five pages: the photos come from a corpus this large.
PHOTO_CORPUS_PAGES = PHOTOS * 5
SCALING = (50, 200, 800, 3200)
# The cores group: the handbook's HTML (when installed), the text corpus's first pages with their
# pictures, large photos, and many small pages.
HANDBOOK = "/usr/share/doc/debian-handbook/html/en-US"
CORES_PAGES = 200
LARGE_PHOTOS = 200
LARGE_PHOTO_MB = (2, 5)
SMALL_PAGES = 10000
CORES_TIDY_RUNS = 3
# Targets of the cores group, as shares of the single-thread floor: a text book with one worker
# and with all, the photo book with all, the small pages with all.
TEXT_ONE_WORKER = 1.0
TEXT_ALL_WORKERS = 0.6
PHOTOS_ALL_WORKERS = 0.25
SMALL_PAGES_ALL_WORKERS = 1.5
# Targets: the export against its in-process floor and the image-heavy one against zip -9 of its
# tree; time per page within this share of the smallest book's; peers this many times slower.
FLOOR_LIMIT = 1.3
ZIP_LIMIT = 1.3
PER_PAGE_SPREAD = 0.3
PEER_SPEED = 5
PANDOC_MEMORY_SHARE = 0.1


class Run:
    def __init__(self, wall, peak_kb, cpu):
        self.wall = wall
        self.peak_kb = peak_kb
        self.cpu = cpu


def measure(command, cwd=None, env=None):
    """Runs command once; returns its wall time, peak memory and CPU time, raises when it fails."""
    # GNU time reports the peak: the rusage of a child that Python forks counts the resident set
    # of the forked interpreter as well, which would put a floor of its size under every figure.
    with tempfile.TemporaryFile() as errors, tempfile.NamedTemporaryFile("r") as peak:
        start = time.perf_counter()
        status = subprocess.call([GNU_TIME, "-f", "%M %U %S", "-o", peak.name] + command, cwd=cwd, env=env,
                                 stdout=subprocess.DEVNULL, stderr=errors)
        wall = time.perf_counter() - start
        if status != 0:
            errors.seek(0)
            raise RuntimeError("%s failed with status %d:\n%s" % (
                " ".join(command), status, errors.read().decode(errors="replace")))
        kb, user, system = peak.read().split()[-3:]
        return Run(wall, int(kb), float(user) + float(system))


class Command:
    """One measured command with what must be done before each run (not timed)."""

    def __init__(self, key, label, argv, cwd=None, env=None, before=None):
        self.key, self.label, self.argv, self.cwd, self.env, self.before = key, label, argv, cwd, env, before
        self.runs = []

    def run(self):
        if self.before:
            self.before()
        self.runs.append(measure(self.argv, self.cwd, self.env))


def median_span(values, scale, fmt):
    return "%s (%s-%s)" % (fmt % (statistics.median(values) * scale),
                           fmt % (min(values) * scale), fmt % (max(values) * scale))


class Table:
    header = ("measurement", "command", "wall s: median (min-max)", "peak MB: median (min-max)",
              "cpu s", "ratio wall", "ratio peak", "target")

    def __init__(self):
        self.rows = []

    def command(self, measurement, command, ratio_wall="", ratio_peak="", target=""):
        walls = [r.wall for r in command.runs]
        peaks = [r.peak_kb for r in command.runs]
        cpu = "%.2f" % statistics.median(r.cpu for r in command.runs)
        self.rows.append((measurement, command.label, median_span(walls, 1, "%.2f"),
                          median_span(peaks, 1 / 1024, "%.0f"), cpu, ratio_wall, ratio_peak, target))

    def reference(self, ours, reference, target):
        """A reference's row with its ratios to ours; `target` is a text, or makes one from the
        median wall and peak ratios."""
        wall, wall_text = pair_ratio(ours, reference, "wall")
        peak, peak_text = pair_ratio(ours, reference, "peak_kb")
        self.command("", reference, wall_text, peak_text, target(wall, peak) if callable(target) else target)

    def size(self, measurement, label, ours, reference, limit):
        """A row for the size of a file against a reference size."""
        ratio = ours / reference
        self.rows.append((measurement, "%s: %.2f MB, reference %.2f MB" % (label, ours / 1e6, reference / 1e6),
                          "", "", "", "", "%.3f size" % ratio, verdict(ratio, limit, "size <=")))

    def text(self):
        widths = [max(len(row[i]) for row in self.rows + [self.header]) for i in range(len(self.header))]
        line = lambda row: "| " + " | ".join(c.ljust(w) for c, w in zip(row, widths)) + " |"
        rule = "|" + "|".join("-" * (w + 2) for w in widths) + "|"
        return "\n".join([line(self.header), rule] + [line(r) for r in self.rows]) + "\n"


def pair_ratio(ours, reference, what):
    """Median over the repetitions of ours / reference, with its spread."""
    values = [getattr(a, what) / getattr(b, what) for a, b in zip(ours.runs, reference.runs)]
    return statistics.median(values), "%.2f (%.2f-%.2f)" % (statistics.median(values), min(values), max(values))


def verdict(value, limit, wanted):
    ok = value <= limit
    return "%s %s: %s" % (wanted, "%g" % limit, "met" if ok else "MISSED")


def clear(path):
    def action():
        shutil.rmtree(path, ignore_errors=True)
        os.makedirs(path)
    return action


def remove(path):
    return lambda: os.path.exists(path) and os.remove(path)


def alternate(commands, reps):
    for rep in range(reps):
        shift = rep % len(commands)
        for command in commands[shift:] + commands[:shift]:
            print("  [%d/%d] %s" % (rep + 1, reps, command.label), file=sys.stderr, flush=True)
            command.run()


class Bench:
    def __init__(self, args):
        self.build = os.path.abspath(args.build)
        self.host = os.path.join(self.build, "epubhost")
        if not os.access(self.host, os.X_OK):
            sys.exit("no epubhost in %s: build it first" % self.build)
        self.reps = args.reps
        self.work = os.path.abspath(args.work or os.path.join(self.build, "bench-work"))
        os.makedirs(self.work, exist_ok=True)
        self.scratch = tempfile.mkdtemp(prefix="run-", dir=self.work)
        # The plug-in makes its working folders under TMPDIR: a private one shows leftovers.
        self.tmpdir = os.path.join(self.scratch, "tmp")
        os.makedirs(self.tmpdir)
        self.env = dict(os.environ, TMPDIR=self.tmpdir)
        self.table = Table()

    def corpus(self, name, pages, min_kb, max_kb):
        path = os.path.join(self.work, name)
        print("corpus %s: %d pages" % (name, pages), file=sys.stderr, flush=True)
        subprocess.run([PYTHON, os.path.join(HERE, "make_corpus.py"), path, "--pages", str(pages),
                        "--min-kb", str(min_kb), "--max-kb", str(max_kb)], check=True)
        return os.path.join(path, "pages")

    def scratch_path(self, name):
        return os.path.join(self.scratch, name)

    def ours_export(self, key, pages, count):
        out = self.scratch_path(key + ".epub")
        return Command(key, "MakeEPub ... Close, %d pages" % count,
                       [self.host, os.path.join(HERE, "drive.lua"), "export", pages, str(count), out],
                       env=self.env, before=remove(out)), out

    def staged(self, book, name):
        """The tree a book is packed from, as the book holds it."""
        tree = self.scratch_path(name)
        clear(tree)()
        subprocess.run(["unzip", "-q", book, "-d", tree], check=True)
        return tree

    def zip_floor(self, tree, name):
        out = self.scratch_path(name + ".zip")
        return Command(name, "zip -9 -r -X of the staged tree",
                       ["zip", "-q", "-9", "-r", "-X", out, "mimetype", "META-INF", "OEBPS"],
                       cwd=tree, before=remove(out))

    def check_left_behind(self):
        left = os.listdir(self.tmpdir)
        if left:
            raise RuntimeError("the plug-in left %s in its TMPDIR" % ", ".join(left))

    def floor(self, key, label, pages=(), files=(), image_pages=0):
        """The in-process floor: bench_export_floor over these pages and files."""
        program = os.path.join(self.build, "bench_export_floor")
        if not os.access(program, os.X_OK):
            sys.exit("no bench_export_floor in %s: build it first" % self.build)
        return Command(key, label, [program, "--image-pages", str(image_pages), "--pages"] + list(pages)
                       + ["--files"] + sorted(files))

    def image_heavy(self, images):
        print("image-heavy export", file=sys.stderr, flush=True)
        out = self.scratch_path("photos.epub")
        ours = Command("photos", "MakeEPub ... Close, %d photos, one page each" % PHOTOS,
                       [self.host, os.path.join(HERE, "drive.lua"), "photos", images, str(PHOTOS), out],
                       env=self.env, before=remove(out))
        ours.run()
        ours.runs.clear()
        floor = self.zip_floor(self.staged(out, "image-tree"), "image-zip")
        photos = [os.path.join(images, "img%05d.jpg" % n) for n in range(1, PHOTOS + 1)]
        inprocess = self.floor("image-floor", "in-process floor: tidy x1 per image page + deflate -9 + CRC",
                               files=photos, image_pages=PHOTOS)
        alternate([ours, floor, inprocess], self.reps)
        self.table.command("1 export, image-heavy", ours)
        self.table.reference(ours, floor, lambda wall, peak: verdict(wall, ZIP_LIMIT, "wall <="))
        self.table.reference(ours, inprocess, "in-process floor, no target")
        self.table.size("1 size, image-heavy", "book against zip -9 of its photos",
                        os.path.getsize(out), self.files_zip_size(photos), 1.05)

    def files_zip_size(self, files):
        out = self.scratch_path("sources.zip")
        root = os.path.commonpath(sorted(files))
        subprocess.run(["zip", "-q", "-9", "-X", out] + sorted(os.path.relpath(f, root) for f in files),
                       cwd=root, check=True)
        size = os.path.getsize(out)
        os.remove(out)
        return size

    def distinct_sources(self, pages, count):
        """The pages and the files their img elements reference, each once."""
        names = ["page%05d.html" % n for n in range(1, count + 1)]
        files = {os.path.realpath(os.path.join(pages, name)) for name in names}
        for name in names:
            with open(os.path.join(pages, name), encoding="utf-8") as page:
                for reference in re.findall(r'<img[^>]*\ssrc="([^"]*)"', page.read()):
                    files.add(os.path.realpath(os.path.join(pages, reference)))
        return files

    def text_heavy(self, pages):
        print("text-heavy export", file=sys.stderr, flush=True)
        ours, book = self.ours_export("text", pages, TEXT_PAGES)
        ours.run()
        ours.runs.clear()
        tree = self.staged(book, "text-tree")
        floor_zip = self.scratch_path("text-floor.zip")
        floor = Command("floor", "floor: tidy x3 per page + zip -9",
                        ["bash", os.path.join(HERE, "floor.sh"), pages, str(TEXT_PAGES), tree, floor_zip,
                         self.scratch_path("floor-tidy")])
        names = ["page%05d.html" % n for n in range(1, TEXT_PAGES + 1)]
        pandoc_out = self.scratch_path("pandoc.epub")
        pandoc = Command("pandoc", "pandoc -f html -t epub2",
                         ["pandoc", "-f", "html", "-t", "epub2", "--metadata", "title=Benchmark book",
                          "-o", pandoc_out] + names, cwd=pages, before=remove(pandoc_out))
        ebook_out = self.scratch_path("ebooklib.epub")
        ebook = Command("ebooklib", "ebooklib (no cleaning)",
                        [PYTHON, os.path.join(HERE, "ebooklib_book.py"), pages, str(TEXT_PAGES), ebook_out],
                        before=remove(ebook_out))
        page_paths = [os.path.join(pages, name) for name in names]
        inprocess = self.floor("text-floor", "in-process floor: libtidy x3 per page + deflate -9 + CRC",
                               pages=page_paths, files=self.distinct_sources(pages, TEXT_PAGES))
        commands = [ours, inprocess, floor, pandoc, ebook]
        calibre = self.calibre(pages, names)
        if calibre:
            commands.insert(4, calibre)
        alternate(commands, self.reps)
        peer = lambda wall, peak: verdict(wall, 1 / PEER_SPEED, "wall <=")
        self.table.command("2 export, text-heavy", ours)
        self.table.reference(ours, inprocess, lambda wall, peak: verdict(wall, FLOOR_LIMIT, "wall <="))
        self.table.reference(ours, floor, "command floor, no target")
        self.table.reference(ours, pandoc, lambda wall, peak: "%s, %s" % (
            peer(wall, peak), verdict(peak, PANDOC_MEMORY_SHARE, "peak <=")))
        if calibre:
            memory = statistics.median(a.peak_kb / b.peak_kb for a, b in zip(ours.runs, pandoc.runs))
            self.table.reference(ours, calibre, lambda wall, peak: "%s, %s" % (
                peer(wall, peak), verdict(memory, PANDOC_MEMORY_SHARE, "peak / pandoc's <=")))
        else:
            self.table.rows.append(("", "calibre ebook-convert --epub-version 2", "unavailable", "", "", "", "",
                                    "unavailable: calibre is not installed"))
        self.table.reference(ours, ebook, "peer, no target")
        return book

    def calibre(self, pages, names):
        """calibre's ebook-convert on an index page that links the pages in order; None without it."""
        if not shutil.which("ebook-convert"):
            return None
        index = self.scratch_path("calibre-index.html")
        with open(index, "w", encoding="utf-8") as out:
            out.write("<html><head><title>Benchmark book</title></head><body>\n")
            out.writelines('<p><a href="%s">%s</a></p>\n' % (os.path.join(pages, n), n) for n in names)
            out.write("</body></html>\n")
        book = self.scratch_path("calibre.epub")
        # Calibre keeps its settings and runtime files under these; the run's scratch takes them.
        env = dict(os.environ, HOME=self.scratch_path("calibre-home"), XDG_RUNTIME_DIR=self.scratch_path("calibre-run"),
                   QT_QPA_PLATFORM="offscreen")
        for folder in (env["HOME"], env["XDG_RUNTIME_DIR"]):
            os.makedirs(folder, mode=0o700, exist_ok=True)
        return Command("calibre", "calibre ebook-convert --epub-version 2",
                       ["ebook-convert", index, book, "--epub-version", "2"], env=env, before=remove(book))

    def scaling(self, pages, counts):
        """Time per page against the smallest book's, within PER_PAGE_SPREAD either way; peak memory
        per page no higher than the next smaller book's."""
        print("scaling", file=sys.stderr, flush=True)
        runs = [self.ours_export("scale%d" % n, pages, n)[0] for n in counts]
        alternate(runs, self.reps)
        base, base_n = runs[0], counts[0]
        previous = None
        for n, command in zip(counts, runs):
            per_wall = [a.wall / n / (b.wall / base_n) for a, b in zip(command.runs, base.runs)]
            wall_ms = statistics.median(r.wall for r in command.runs) / n * 1000
            peak_kb = statistics.median(r.peak_kb for r in command.runs) / n
            command.label += " (%.1f ms, %.0f KB per page)" % (wall_ms, peak_kb)
            measurement = "3 scaling" if n == counts[0] else ""
            if command is base:
                self.table.command(measurement, command, "", "", "per page: base")
                previous = (n, command)
                continue
            per_peak = [a.peak_kb / n / (b.peak_kb / previous[0]) for a, b in zip(command.runs, previous[1].runs)]
            wall = statistics.median(per_wall)
            flat = abs(wall - 1) <= PER_PAGE_SPREAD
            target = "time/page within %d%% of %d pages': %s, %s" % (
                PER_PAGE_SPREAD * 100, base_n, "met" if flat else "MISSED",
                verdict(statistics.median(per_peak), 1.0, "peak/page vs %d pages' <=" % previous[0]))
            self.table.command(measurement, command, "%.2f per page" % wall,
                               "%.2f per page" % statistics.median(per_peak), target)
            previous = (n, command)

    def tools(self, book):
        print("CompareEPubs and FromEPub", file=sys.stderr, flush=True)
        other = self.scratch_path("copy.epub")
        shutil.copyfile(book, other)
        size = os.path.getsize(book) / 1e6
        ours = Command("compare", "CompareEPubs, two %.1f MB books" % size,
                       [self.host, os.path.join(HERE, "drive.lua"), "compare", book, other], env=self.env)
        floor = Command("cmp", "unzip -p of both, piped to cmp",
                        ["bash", "-c", 'unzip -p "$1" | cmp -s - <(unzip -p "$2")', "cmp", book, other])
        alternate([ours, floor], self.reps)
        self.table.command("4 CompareEPubs", ours)
        self.table.reference(ours, floor, lambda wall, peak: verdict(wall, 1.5, "wall <="))
        ours_dir, floor_dir = self.scratch_path("images-ours"), self.scratch_path("images-unzip")
        ours = Command("extract", "FromEPub, %.1f MB book" % size,
                       [self.host, os.path.join(HERE, "drive.lua"), "extract", book, ours_dir],
                       env=self.env, before=clear(ours_dir))
        floor = Command("unzip", "unzip -o of the image entries",
                        ["unzip", "-q", "-o", "-j", book, "OEBPS/Images/*", "-d", floor_dir],
                        before=clear(floor_dir))
        alternate([ours, floor], self.reps)
        self.table.command("4 FromEPub", ours)
        self.table.reference(ours, floor, lambda wall, peak: verdict(wall, 1.5, "wall <="))

    def write_list(self, name, paths):
        path = self.scratch_path(name)
        with open(path, "w") as out:
            out.writelines(p + "\n" for p in paths)
        return path

    def cores(self, text_pages, before):
        """Each book with one worker and with one per processor, side by side with the single-thread
        floor and the parallel floor (and, given `before`, the build it is compared with)."""
        workers = os.cpu_count() or 1
        books = []
        if os.path.isdir(HANDBOOK):
            pages = handbook_order(HANDBOOK)
            books.append(("debian-handbook, %d pages" % len(pages), pages, referenced_files(pages), 0,
                          TEXT_ONE_WORKER, TEXT_ALL_WORKERS, None))
        else:
            print("no %s: the handbook is left out" % HANDBOOK, file=sys.stderr)
        pages = [os.path.join(text_pages, "page%05d.html" % n) for n in range(1, CORES_PAGES + 1)]
        files = referenced_files(pages)
        photos_in = sum(1 for f in files if f.endswith(".jpg"))
        books.append(("synthetic, %d pages + %d photos" % (CORES_PAGES, photos_in), pages, files, 0,
                      TEXT_ONE_WORKER, TEXT_ALL_WORKERS, os.path.dirname(text_pages)))
        folder = os.path.join(self.work, "corpus-large-photos")
        os.makedirs(folder, exist_ok=True)
        photos = [os.path.join(folder, "photo%03d.jpg" % n) for n in range(1, LARGE_PHOTOS + 1)]
        for number, path in enumerate(photos, 1):
            if not os.path.exists(path):
                print("  photo %d/%d" % (number, LARGE_PHOTOS), file=sys.stderr, flush=True)
                large_photo(path, number)
        size = sum(os.path.getsize(p) for p in photos) / 1e6
        books.append(("%d photos of %d-%d MB (%.0f MB)" % ((LARGE_PHOTOS,) + LARGE_PHOTO_MB + (size,)), photos,
                      set(photos), LARGE_PHOTOS, None, PHOTOS_ALL_WORKERS, None))
        folder = os.path.join(self.work, "corpus-small-pages")
        os.makedirs(folder, exist_ok=True)
        small = [os.path.join(folder, "page%05d.html" % n) for n in range(1, SMALL_PAGES + 1)]
        for number, path in enumerate(small, 1):
            if not os.path.exists(path):
                with open(path, "w") as out:
                    out.write(pages_bench.PAGE % {"n": number})
        books.append(("%d small HTML pages" % SMALL_PAGES, small, set(small), 0, None, SMALL_PAGES_ALL_WORKERS,
                      None))

        for number, (name, pages, files, image_pages, one_target, all_target, root) in enumerate(books, 1):
            print("cores: %s" % name, file=sys.stderr, flush=True)
            key = "cores%d" % number
            listing = self.write_list(key + "-pages", pages)
            html = [p for p in pages if not p.endswith(".jpg")]
            floor_args = ["--tidy-runs", str(CORES_TIDY_RUNS), "--image-pages", str(image_pages),
                          "--pages", "@" + self.write_list(key + "-html", html),
                          "--files", "@" + self.write_list(key + "-files", sorted(files))]
            program = os.path.join(self.build, "bench_export_floor")
            out = self.scratch_path(key + ".epub")

            def ours(label, build, threads):
                phases = self.scratch_path("%s-%s-%d.phases" % (key, label, threads))
                env = dict(self.env, EPUB_THREADS=str(threads), BENCH_PHASES=phases)
                command = Command(key, label, [os.path.join(build, "epubhost"), os.path.join(HERE, "drive.lua"),
                                               "list", listing, out] + ([root] if root else []),
                                  env=env, before=remove(out))
                command.phases = []
                original = command.run

                def run():
                    original()
                    with open(phases) as f:
                        words = f.read().split()
                    command.phases.append((float(words[1]), float(words[3])))
                command.run = run
                return command

            one = ours("ours, 1 worker", self.build, 1)
            every = ours("ours, %d workers" % workers, self.build, workers)
            single = Command(key, "single-thread floor: libtidy x%d per page + deflate -9 + CRC" % CORES_TIDY_RUNS,
                             [program] + floor_args)
            parallel = Command(key, "parallel floor: the same in %d processes" % workers,
                               [program, "--workers", str(workers)] + floor_args)
            commands = [one, every, single, parallel]
            old = ours("before (%s), %d workers" % (os.path.basename(before), workers), before, workers) if before else None
            if old:
                commands.append(old)
            alternate(commands, self.reps)
            for command in (one, every) + ((old,) if old else ()):
                insert = statistics.median(p[0] for p in command.phases)
                close = statistics.median(p[1] for p in command.phases)
                command.label += " (InsertImage %.2f s, Close %.2f s)" % (insert, close)
            self.table.command("5 cores: " + name, one)
            self.table.command("", every)
            if old:
                self.table.command("", old)
            self.table.command("", single)
            self.table.command("", parallel)
            if one_target is not None:
                self.table.rows.append(self.ratio_row(one, single, one_target))
            self.table.rows.append(self.ratio_row(every, single, all_target))
            self.table.rows.append(self.ratio_row(every, parallel, None))
            if old:
                self.table.rows.append(self.ratio_row(every, old, None))

    def ratio_row(self, ours, reference, limit):
        wall, text = pair_ratio(ours, reference, "wall")
        target = verdict(wall, limit, "wall <=") if limit is not None else "no target"
        return ("", "%s / %s" % (ours.label.split(" (")[0], reference.label.split(":")[0]), "", "", "", text, "",
                target)


def handbook_order(folder):
    """The handbook's pages in reading order, from its title page along the "next" links."""
    pages, page, seen = [], "index.html", set()
    while page and page not in seen:
        seen.add(page)
        pages.append(os.path.join(folder, page))
        with open(pages[-1], encoding="utf-8") as f:
            text = f.read()
        page = None
        for tag in re.findall(r"<link\s[^>]*>", text):
            if re.search(r'\srel="next"', tag):
                found = re.search(r'\shref="([^"]*)"', tag)
                page = found and found.group(1)
    return pages


def referenced_files(pages):
    """The pages and the local files their img elements and style sheets reference, each once."""
    files = {os.path.realpath(p) for p in pages}
    for path in pages:
        with open(path, encoding="utf-8", errors="replace") as page:
            text = page.read()
        for reference in re.findall(r'<img[^>]*\ssrc="([^"#?]*)"', text) + \
                re.findall(r'<link[^>]*\shref="([^"#?]*\.css)"', text):
            target = os.path.realpath(os.path.join(os.path.dirname(path), reference))
            if os.path.isfile(target):
                files.add(target)
    return files


def large_photo(path, number):
    """A JPEG of LARGE_PHOTO_MB megabytes, made as make_corpus.py makes its pictures."""
    # Imported here: the picture library is needed only when the photos are made.
    import make_corpus
    rng = random.Random("large-photo-%d" % number)
    target = rng.uniform(*LARGE_PHOTO_MB) * 1e6
    make_corpus.write_if_missing(path, make_corpus.noise_jpeg(rng, target, 0.58))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", required=True, help="build folder holding epubhost and the plug-in")
    parser.add_argument("--reps", type=int, default=3, help="repetitions of every pair (default 3)")
    parser.add_argument("--only", default="image,text,scaling,tools,cores", help="groups to run")
    parser.add_argument("--scaling", default=",".join(map(str, SCALING)), help="page counts to scale over")
    parser.add_argument("--work", help="folder for the corpora (kept) and the run (removed); "
                                       "default BUILD/bench-work")
    parser.add_argument("--table-out", help="also write the table to this file")
    parser.add_argument("--before", help="a build folder of another version, whose epubhost the cores group "
                                         "runs beside this one")
    args = parser.parse_args()
    groups = set(args.only.split(","))
    unknown = groups - {"image", "text", "scaling", "tools", "cores"}
    if unknown or args.reps < 1:
        parser.error("unknown group %s" % ", ".join(sorted(unknown)) if unknown else "--reps must be >= 1")
    counts = sorted({int(n) for n in args.scaling.split(",")})
    bench = Bench(args)
    started = time.time()
    try:
        largest = max(counts + [TEXT_PAGES]) if "scaling" in groups else TEXT_PAGES
        if "image" in groups:
            largest = max(largest, PHOTO_CORPUS_PAGES)
        text_pages = bench.corpus("corpus-text", largest, 5, 30)
        if "image" in groups:
            bench.image_heavy(os.path.join(os.path.dirname(text_pages), "images"))
        book = None
        if "text" in groups:
            book = bench.text_heavy(text_pages)
        elif "tools" in groups:
            command, book = bench.ours_export("text", text_pages, TEXT_PAGES)
            command.run()
        if "scaling" in groups:
            bench.scaling(text_pages, counts)
        if "tools" in groups:
            bench.tools(book)
        if "cores" in groups:
            bench.cores(text_pages, os.path.abspath(args.before) if args.before else None)
        bench.check_left_behind()
    finally:
        shutil.rmtree(bench.scratch, ignore_errors=True)
    table = bench.table.text()
    note = ("%d repetitions, %.0f s in all. Ratios are ours / reference, median (min-max) over the "
            "repetitions, each taken within one repetition; cpu s is the median user + system time.\n"
            % (args.reps, time.time() - started))
    sys.stdout.write(table + note)
    if args.table_out:
        with open(args.table_out, "w") as out:
            out.write(table + note)
    return 0


if __name__ == "__main__":
    sys.exit(main())
