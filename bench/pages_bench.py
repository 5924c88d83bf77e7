#!/usr/bin/python3
"""Measures what a page costs as books grow: books of many pages, exported by epubhost.

    pages_bench.py --build BUILD_DIR [--pages 200,3200,35000,100000] [--shapes jpeg,html,same]
                   [--timeout SECONDS]

Three shapes of book:
  jpeg  one small JPEG per page, each a file of its own (a source file added again is the same
        resource of the book, so each page brings a new image);
  html  one small HTML page (a heading and three paragraphs, about 600 bytes) per call, each a
        file of its own;
  same  one picture inserted again and again: a page per call, all showing the one image.

For each shape and size it reports the time per page of the InsertImage calls and of Close
(wall time, taken from the lines the script prints as it goes, and the host's processor time,
which other load on the machine moves less), peak memory per page (GNU time's
largest resident set, and what each page above the smallest book adds to it), and the most memory maps, open files and named locks in /dev/shm the
host had at once (sampled from /proc every few milliseconds), so that a large book can be seen
to need no more of them than a small one. The book is checked to hold every page.

A run that exceeds --timeout is stopped; the table then shows how far its InsertImage calls got
and the time per page of the last thousand of them, from which the rest can be extrapolated.
Not part of the test run.
"""
import argparse
import os
import re
import signal
import subprocess
import sys
import tempfile
import threading
import time
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURE = os.path.join(HERE, "..", "tests", "fixtures", "small.jpg")
GNU_TIME = "/usr/bin/time"
SAMPLE_SECONDS = 0.005
SHM_SAMPLE_SECONDS = 0.1
LOCK = re.compile(r"sem\.[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$")
# The script says how far it got after this many calls.
PROGRESS_EVERY = 1000

# arg[1] is a printf pattern of the source files, numbered from 1 (one file for all pages when
# it has no number in it). The lines it prints are read as they come, for the times of the two
# phases.
SCRIPT = """
local pattern, count, out = arg[1], tonumber(arg[2]), arg[3]
function CallBack() end
local book = assert(MakeEPub(out))
assert(book:SetMetadata("Title", "Pages benchmark"))
local function say(what) io.stderr:write(what, " ", string.format("%%.6f", os.clock()), "\\n") end
say("inserting")
for i = 1, count do
  local source = string.format(pattern, i)
  assert(book:InsertImage(source, "Page"), "InsertImage failed at " .. source)
  if i %% %d == 0 then say("at " .. i) end
end
say("closing")
assert(book:Close(), "Close failed")
say("closed")
""" % PROGRESS_EVERY

PAGE = """<!DOCTYPE html>
<html><head><title>Page %(n)d</title></head>
<body>
<h1>Page %(n)d</h1>
<p>The light of the morning came over the harbour, and the boats went out one after another.</p>
<p>Paper, candles and a letter from the village: the station market opened at %(n)d o'clock.</p>
<p>Every page is a file of its own, so that each call imports a page the book has not seen.</p>
</body></html>
"""


def make_sources(folder, shape, count):
    """The files the book is made of, and the pattern that names them."""
    os.makedirs(folder, exist_ok=True)
    with open(FIXTURE, "rb") as f:
        jpeg = f.read()
    if shape == "same":
        path = os.path.join(folder, "picture.jpg")
        if not os.path.exists(path):
            with open(path, "wb") as f:
                f.write(jpeg)
        return path
    name = "image%06d.jpg" if shape == "jpeg" else "page%06d.html"
    for i in range(1, count + 1):
        path = os.path.join(folder, name % i)
        if os.path.exists(path):
            continue
        with open(path, "wb") as f:
            f.write(jpeg if shape == "jpeg" else (PAGE % {"n": i}).encode())
    return os.path.join(folder, name)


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


class Run:
    """One export: the times of its phases and what the host held."""

    def __init__(self):
        self.inserting = self.closing = self.closed = None
        self.progress = []  # (pages, wall time, processor time)
        self.cpu = {}  # the host's processor seconds at "inserting", "closing" and "closed"
        self.maps = self.files = self.locks = 0
        self.peak_kb = None
        self.timed_out = False
        self.errors = ""


def read_phases(stream, result):
    """Notes the wall time of each line the script prints as it goes, and the host's processor
    time that the line carries."""
    for line in stream:
        now = time.perf_counter()
        text = line.decode(errors="replace").rstrip("\n")
        words = text.split()
        cpu = float(words[-1]) if len(words) >= 2 and re.match(r"^[0-9.]+$", words[-1]) else None
        if words[:1] == ["inserting"]:
            result.inserting, result.cpu["inserting"] = now, cpu
        elif words[:1] == ["at"] and len(words) == 3:
            result.progress.append((int(words[1]), now, cpu))
        elif words[:1] == ["closing"]:
            result.closing, result.cpu["closing"] = now, cpu
        elif words[:1] == ["closed"]:
            result.closed, result.cpu["closed"] = now, cpu
        else:
            result.errors += text + "\n"


def watch(process, result, start, timeout, locks_before):
    """Samples what the host holds until it ends, or stops it at the time limit; the host's
    process id."""
    pid = None
    last_shm = 0.0
    while process.poll() is None:
        pid = pid or host_pid(process.pid)
        if pid:
            result.maps = max(result.maps, count_lines("/proc/%d/maps" % pid))
            result.files = max(result.files, count_entries("/proc/%d/fd" % pid))
            # Listing /dev/shm costs more the more it holds; a sparser sample is enough for it.
            now = time.perf_counter()
            if now - last_shm > SHM_SAMPLE_SECONDS:
                last_shm = now
                result.locks = max(result.locks, shm_locks() - locks_before)
        if timeout and time.perf_counter() - start > timeout:
            result.timed_out = True
            # The host removes what it made when it is interrupted; GNU time then ends with it.
            os.kill(pid or host_pid(process.pid) or process.pid, signal.SIGTERM)
            process.wait()
            break
        time.sleep(SAMPLE_SECONDS)
    return pid


def run(build, shape, pages, work, pattern, timeout):
    script = os.path.join(work, "pages.lua")
    with open(script, "w") as f:
        f.write(SCRIPT)
    out = os.path.join(work, "book.epub")
    temp = os.path.join(work, "tmp")
    os.makedirs(temp, exist_ok=True)
    env = dict(os.environ, TMPDIR=temp)
    peak_file = os.path.join(work, "peak")
    locks_before = shm_locks()
    result = Run()
    start = time.perf_counter()
    process = subprocess.Popen([GNU_TIME, "-f", "%M", "-o", peak_file, os.path.join(build, "epubhost"),
                                "--log-level", "OFF", script, pattern, str(pages), out],
                               env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    # The lines are read and timed on a thread of their own, so that sampling /proc and /dev/shm
    # does not delay them.
    reader = threading.Thread(target=read_phases, args=(process.stderr, result))
    reader.start()
    pid = None
    try:
        pid = watch(process, result, start, timeout, locks_before)
    finally:
        # Stopped from outside (an interrupt), the host is told to stop too: it would otherwise
        # die of the closed pipe and leave its page locks behind.
        if process.poll() is None:
            os.kill(pid or host_pid(process.pid) or process.pid, signal.SIGTERM)
            process.wait()
    reader.join()
    if result.timed_out:
        return result
    if process.returncode != 0:
        raise RuntimeError("%s, %d pages: status %d\n%s" % (shape, pages, process.returncode, result.errors[-2000:]))
    with open(peak_file) as f:
        result.peak_kb = int(f.read().split()[-1])
    with zipfile.ZipFile(out) as book:
        names = book.namelist()
    held = sum(1 for name in names if name.startswith("OEBPS/Text/") and not name.endswith("/"))
    if held != pages:
        raise RuntimeError("%s, %d pages: the book holds %d pages" % (shape, pages, held))
    left = os.listdir(temp)
    if left:
        raise RuntimeError("%s, %d pages: left in TMPDIR: %s" % (shape, pages, left[:5]))
    os.remove(out)
    return result


def report(shape, pages, result, smallest):
    """One row; `smallest` is the (pages, peak KB) of the shape's smallest book, for the memory
    that each further page adds."""
    if result.timed_out:
        done, marginal, marginal_cpu = 0, float("nan"), float("nan")
        if result.progress:
            done = result.progress[-1][0]
            if len(result.progress) >= 2:
                (a, ta, ca), (b, tb, cb) = result.progress[-2], result.progress[-1]
                marginal = 1000 * (tb - ta) / (b - a)
                marginal_cpu = 1000 * (cb - ca) / (b - a)
        phase = "closing" if result.closing else "inserting"
        print("%-5s %8d  timed out while %s: %d pages inserted, the last %d at %.3f ms/page (%.3f ms processor)" % (
            shape, pages, phase, done, PROGRESS_EVERY, marginal, marginal_cpu))
    else:
        insert = 1000 * (result.closing - result.inserting) / pages
        close = 1000 * (result.closed - result.closing) / pages
        insert_cpu = 1000 * (result.cpu["closing"] - result.cpu["inserting"]) / pages
        close_cpu = 1000 * (result.cpu["closed"] - result.cpu["closing"]) / pages
        added = "%9s" % "-"
        if smallest and pages > smallest[0]:
            added = "%9.2f" % ((result.peak_kb - smallest[1]) / (pages - smallest[0]))
        print("%-5s %8d %12.3f %11.3f %12.3f %11.3f %10.1f %9.2f %s %6d %6d %9d" % (
            shape, pages, insert, close, insert_cpu, close_cpu, result.peak_kb / 1024, result.peak_kb / pages,
            added, result.maps, result.files, result.locks))
    sys.stdout.flush()


def stop(*_):
    raise KeyboardInterrupt


def main():
    # A SIGTERM unwinds like an interrupt, so that the host running then is stopped as well.
    signal.signal(signal.SIGTERM, stop)
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--pages", default="200,3200,35000,100000")
    parser.add_argument("--shapes", default="jpeg,html,same")
    parser.add_argument("--timeout", type=float, default=0, help="seconds per export; 0: none")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    sizes = [int(p) for p in args.pages.split(",")]
    shapes = args.shapes.split(",")
    for shape in shapes:
        if shape not in ("jpeg", "html", "same"):
            parser.error("unknown shape " + shape)
    print("%-5s %8s %12s %11s %12s %11s %10s %9s %9s %6s %6s %9s" % (
        "shape", "pages", "insert ms/p", "close ms/p", "insert cpu", "close cpu", "peak MB", "KB/page",
        "+KB/page", "maps", "files", "shm locks"))
    with tempfile.TemporaryDirectory() as work:
        for shape in shapes:
            pattern = make_sources(os.path.join(work, shape), shape, max(sizes))
            smallest = None
            for pages in sizes:
                result = run(build, shape, pages, work, pattern, args.timeout)
                report(shape, pages, result, smallest)
                if smallest is None and not result.timed_out:
                    smallest = (pages, result.peak_kb)


if __name__ == "__main__":
    main()
