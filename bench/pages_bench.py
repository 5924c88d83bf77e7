#!/usr/bin/python3
"""Measures what a page costs as books grow: books of one small JPEG per page, exported by epubhost.

    pages_bench.py --build BUILD_DIR [--pages 200,3200,100000]

Each page's JPEG is a file of its own. For each size it reports wall time and peak memory (GNU time's largest resident set), both per
page, and the most memory maps, open files and named locks in /dev/shm the host had at once
(sampled from /proc every few milliseconds), so that a large book can be seen to need no more of
them than a small one. The book is checked to hold every page. Not part of the test run.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile
import time
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURE = os.path.join(HERE, "..", "tests", "fixtures", "small.jpg")
GNU_TIME = "/usr/bin/time"
SAMPLE_SECONDS = 0.005
LOCK = re.compile(r"sem\.[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$")

# Pages images/image000001.jpg ... in order; each a file of its own, since a source file added
# again is the same resource of the book.
SCRIPT = """
local images, count, out = arg[1], tonumber(arg[2]), arg[3]
function CallBack() end
local book = assert(MakeEPub(out))
assert(book:SetMetadata("Title", "Pages benchmark"))
for i = 1, count do
  local image = string.format("%s/image%06d.jpg", images, i)
  assert(book:InsertImage(image, "Page"), "InsertImage failed at " .. image)
end
assert(book:Close(), "Close failed")
"""


def make_images(folder, count):
    """count copies of the small JPEG, as separate files."""
    os.makedirs(folder, exist_ok=True)
    with open(FIXTURE, "rb") as f:
        jpeg = f.read()
    for i in range(1, count + 1):
        with open(os.path.join(folder, "image%06d.jpg" % i), "wb") as f:
            f.write(jpeg)


def host_pid(time_pid):
    """The epubhost process that GNU time started, once it exists."""
    try:
        with open("/proc/%d/task/%d/children" % (time_pid, time_pid)) as children:
            found = children.read().split()
        return int(found[0]) if found else None
    except OSError:
        return None


def count_lines(path):
    try:
        with open(path) as f:
            return sum(1 for _ in f)
    except OSError:
        return 0


def count_entries(path):
    try:
        return len(os.listdir(path))
    except OSError:
        return 0


def shm_locks():
    return sum(1 for name in os.listdir("/dev/shm") if LOCK.match(name))


def run(build, pages, work, images):
    script = os.path.join(work, "pages.lua")
    with open(script, "w") as f:
        f.write(SCRIPT)
    out = os.path.join(work, "book%d.epub" % pages)
    temp = os.path.join(work, "tmp")
    os.makedirs(temp, exist_ok=True)
    env = dict(os.environ, TMPDIR=temp)
    peak_file = os.path.join(work, "peak")
    locks_before = shm_locks()
    start = time.perf_counter()
    process = subprocess.Popen([GNU_TIME, "-f", "%M", "-o", peak_file, os.path.join(build, "epubhost"),
                                "--log-level", "OFF", script, images, str(pages), out],
                               env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    maps = files = locks = 0
    pid = None
    while process.poll() is None:
        pid = pid or host_pid(process.pid)
        if pid:
            maps = max(maps, count_lines("/proc/%d/maps" % pid))
            files = max(files, count_entries("/proc/%d/fd" % pid))
            # Listing /dev/shm costs more the more it holds; a sparser sample is enough for it.
            if pages <= 3200 or int(time.perf_counter() * 10) % 10 == 0:
                locks = max(locks, shm_locks() - locks_before)
        time.sleep(SAMPLE_SECONDS)
    wall = time.perf_counter() - start
    errors = process.stderr.read().decode(errors="replace")
    if process.returncode != 0:
        raise RuntimeError("%d pages: status %d\n%s" % (pages, process.returncode, errors[-2000:]))
    with open(peak_file) as f:
        peak_kb = int(f.read().split()[-1])
    with zipfile.ZipFile(out) as book:
        images = sum(1 for name in book.namelist() if name.startswith("OEBPS/Images/") and not name.endswith("/"))
    if images != pages:
        raise RuntimeError("%d pages: the book holds %d images" % (pages, images))
    left = os.listdir(temp)
    if left:
        raise RuntimeError("%d pages: left in TMPDIR: %s" % (pages, left[:5]))
    os.remove(out)
    return wall, peak_kb, maps, files, locks


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--pages", default="200,3200,100000")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    print("%8s %9s %12s %10s %11s %6s %6s %9s" % ("pages", "wall s", "ms/page", "peak MB", "KB/page",
                                                  "maps", "files", "shm locks"))
    sizes = [int(p) for p in args.pages.split(",")]
    with tempfile.TemporaryDirectory() as work:
        images = os.path.join(work, "images")
        make_images(images, max(sizes))
        for pages in sizes:
            wall, peak_kb, maps, files, locks = run(build, pages, work, images)
            print("%8d %9.2f %12.3f %10.1f %11.2f %6d %6d %9d" % (
                pages, wall, 1000 * wall / pages, peak_kb / 1024, peak_kb / pages, maps, files, locks))
            sys.stdout.flush()


if __name__ == "__main__":
    main()
