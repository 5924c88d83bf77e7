#!/usr/bin/python3
"""Measures how soon epubhost stops when told to, with a book of incompressible images.

    interrupt_latency.py --build BUILD_DIR [--megabytes 200] [--reps 5]

cancel   epubhost --cancel PID while zip_close writes the archive: time until Close returns
SIGINT   while zip_close writes the archive: time until the host has exited
SIGTERM  while an image is copied into the book: time until the host has exited
SIGHUP   while FromEPub copies the book: time until the host has exited
Each run also checks that nothing is left in its TMPDIR and that no target was written. Not part
of the test run.
"""
import argparse
import os
import re
import signal
import statistics
import subprocess
import tempfile
import time

IMAGES = 4
POLL_SECONDS = 0.0002
READER_COPY = re.compile(r"[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}$")

EXPORT = """
local target = arg[1]
function CallBack() end
local book = MakeEPub(target)
for i = 2, #arg do assert(book:InsertImage(arg[i], "Image")) end
io.write("closing\\n") io.stdout:flush()
local closed = book:Close()
io.write("closed ", tostring(closed), "\\n") io.stdout:flush()
"""

EXTRACT = """
FromEPub(arg[1], arg[2])
"""


# Pictures must begin as their type does to go into a book; noise follows.
JPEG_START = b"\xff\xd8\xff\xe0"

def line_starting(process, prefix):
    """The next line of the host's output that starts with prefix (progress lines come between)."""
    for line in process.stdout:
        if line.startswith(prefix):
            return line
    return ""


def zipping(temp):
    """The zip library writes the archive beside its name in the book's working folder."""
    for root, _, files in os.walk(temp):
        if any(name.startswith("archive.epub.") for name in files):
            return True
    return False


def copying_image(temp):
    for root, _, files in os.walk(temp):
        if any(name.startswith("secimage") for name in files):
            return True
    return False


def reader_copy(temp):
    return any(READER_COPY.match(name) for name in os.listdir(temp))


def wait_for(condition, process, limit=300):
    deadline = time.monotonic() + limit
    while not condition():
        if process.poll() is not None or time.monotonic() > deadline:
            raise RuntimeError("the moment never came")
        time.sleep(POLL_SECONDS)


def start(build, script, args, temp):
    return subprocess.Popen([os.path.join(build, "epubhost"), "--log-level", "OFF", script] + args,
                            env=dict(os.environ, TMPDIR=temp), stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True)


def check_clean(temp, target):
    left = os.listdir(temp)
    if left:
        raise RuntimeError("left in TMPDIR: %s" % left)
    if target and os.path.exists(target):
        raise RuntimeError("the target was written")


def cancel_while_zipping(build, work, images):
    temp, target = os.path.join(work, "t-cancel"), os.path.join(work, "cancelled.epub")
    os.makedirs(temp, exist_ok=True)
    host = start(build, os.path.join(work, "export.lua"), [target] + images, temp)
    if line_starting(host, "closing") != "closing\n":
        raise RuntimeError("the host never got to Close")
    wait_for(lambda: zipping(temp), host)
    sent = time.perf_counter()
    subprocess.check_call([os.path.join(build, "epubhost"), "--cancel", str(host.pid)])
    line = line_starting(host, "closed")
    took = time.perf_counter() - sent
    if line != "closed false\n":
        raise RuntimeError("Close ended with %r" % line)
    host.wait()
    check_clean(temp, target)
    return took


def signal_when(build, work, script, args, condition, number, target):
    temp = os.path.join(work, "t-%d" % number)
    os.makedirs(temp, exist_ok=True)
    host = start(build, script, args, temp)
    wait_for(lambda: condition(temp), host)
    sent = time.perf_counter()
    host.send_signal(number)
    status = host.wait()
    took = time.perf_counter() - sent
    if status != 128 + number:
        raise RuntimeError("exit status %d after signal %d" % (status, number))
    check_clean(temp, target)
    return took


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--megabytes", type=int, default=200)
    parser.add_argument("--reps", type=int, default=5)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    with tempfile.TemporaryDirectory() as work:
        images = []
        for i in range(IMAGES):
            path = os.path.join(work, "noise%d.jpg" % i)
            with open(path, "wb") as f:
                f.write(JPEG_START + os.urandom(args.megabytes * 1024 * 1024 // IMAGES))
            images.append(path)
        big = os.path.join(work, "big%d.jpg" % IMAGES)
        with open(big, "wb") as f:
            f.write(JPEG_START + os.urandom(args.megabytes * 1024 * 1024))
        for name, text in (("export.lua", EXPORT), ("extract.lua", EXTRACT)):
            with open(os.path.join(work, name), "w") as f:
                f.write(text)
        book = os.path.join(work, "book.epub")
        subprocess.check_call([os.path.join(build, "epubhost"), "--log-level", "OFF",
                               os.path.join(work, "export.lua"), book] + images,
                              env=dict(os.environ, TMPDIR=work), stdout=subprocess.DEVNULL)
        outdir = os.path.join(work, "extracted")
        os.makedirs(outdir)
        export = os.path.join(work, "export.lua")
        target = os.path.join(work, "interrupted.epub")
        runs = {
            "cancel while zipping": lambda: cancel_while_zipping(build, work, images),
            "SIGINT while zipping": lambda: signal_when(
                build, work, export, [target] + images, zipping, signal.SIGINT, target),
            "SIGTERM while importing": lambda: signal_when(
                build, work, export, [target, big], copying_image, signal.SIGTERM, target),
            "SIGHUP in FromEPub": lambda: signal_when(
                build, work, os.path.join(work, "extract.lua"), [book, outdir], reader_copy,
                signal.SIGHUP, None),
        }
        print("%-26s %10s %10s  (%d MB, %d runs)" % ("", "median ms", "max ms", args.megabytes, args.reps))
        for label, measure in runs.items():
            times = [measure() for _ in range(args.reps)]
            print("%-26s %10.1f %10.1f" % (label, 1000 * statistics.median(times), 1000 * max(times)))
        if os.listdir(outdir):
            raise RuntimeError("FromEPub left images: %s" % os.listdir(outdir)[:3])


if __name__ == "__main__":
    main()
