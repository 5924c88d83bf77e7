#!/usr/bin/python3
"""Runs the page benchmark (bench_page_bench) one case per process and judges its figures.

    page_cost.py --build BUILD_DIR [--max-bytes N] [--shapes NAME,...] [--refused NAME,...]
                 [--json-out FILE] [--timeout SECONDS] [--max-memory MB]

For each shape (flat paragraphs, nested blockquotes, divs, spans, lists, tables, pictures that
cannot be brought in; bare paragraphs "<p>x</p>", entities of the page's own, 150 attributes on
every element, one id repeated, and entities that expand past the page's limit, whose import
must fail) and page size (1 KB to 10 MB) it prints the CPU time and peak memory per input byte
and the saved page's size against its input. The cost of an empty page (the floor every page
pays: the parsers' set-up, the book's files), measured in the same iterations, is taken off
before dividing by the page's size. A shape passes when its net time and memory per byte stay
within 50 % of their median across the sizes, and no saved page is more than three times its
input. A case that takes longer than --timeout or needs more address space than --max-memory
(so that a page whose cost runs away cannot take the machine with it) fails its shape, and the
larger sizes of that shape are not tried.

Then, for inputs that are refused or copied as the little they hold (a sparse file of NUL bytes
named .html, a sparse picture), of 1 KB to 2 GB, it prints their CPU time and peak memory, net of
the same input at 1 KB, and per input byte. Such an input passes when its net cost stays below
REFUSED_CPU_MS and REFUSED_PEAK_MB at every size: it costs what its first bytes cost.
Exit status 1 when a shape or an input fails.
"""
import argparse
import json
import resource
import os
import statistics
import subprocess
import sys
import tempfile

SHAPES = ["empty", "paragraphs", "blockquotes", "divs", "spans", "lists", "tables", "pictures",
          "bare", "entities", "attributes", "ids", "entitybomb"]
REFUSED = ["nul page", "sparse picture"]
REFUSED_SIZES = [1024 * 32 ** i for i in range(5)] + [2 << 30]
# What a refused input may cost above the same input at 1 KB: a few reads and a file's holes.
REFUSED_CPU_MS = 5.0
REFUSED_PEAK_MB = 4.0
SIZES = [1024, 10240, 102400, 1024000, 10240000]
FLAT_WITHIN = 0.5
SAVED_AT_MOST = 3.0


class CaseFailed(Exception):
    pass


def run_case(binary, shape, size, benchmark="BM_PageLife", timeout=None, max_memory=None):
    """One case in a process of its own, so that its peak memory is its own."""
    name = "%s/shape:%d/bytes:%d/" % (benchmark, shape, size)

    def limit():
        if max_memory:
            resource.setrlimit(resource.RLIMIT_AS, (max_memory, max_memory))

    with tempfile.TemporaryDirectory() as tmp:
        try:
            out = subprocess.run([binary, "--benchmark_filter=^%s" % name, "--benchmark_format=json"],
                                 env=dict(os.environ, TMPDIR=tmp), capture_output=True, timeout=timeout,
                                 preexec_fn=limit)
        except subprocess.TimeoutExpired:
            raise CaseFailed("more than %d s" % timeout)
    if out.returncode != 0:
        raise CaseFailed("exit status %d (more than %d MB?)" % (out.returncode, (max_memory or 0) >> 20))
    runs = json.loads(out.stdout)["benchmarks"]
    if len(runs) != 1 or runs[0].get("error_occurred"):
        raise CaseFailed("%s: %s" % (name, runs[0].get("error_message", "no result") if runs else "no result"))
    return runs[0]


def spread(values):
    middle = statistics.median(values)
    return max(abs(v - middle) / middle for v in values) if middle > 0 else 0.0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--max-bytes", type=int, default=SIZES[-1])
    parser.add_argument("--shapes", default=",".join(SHAPES[1:]))
    parser.add_argument("--refused", default=",".join(REFUSED))
    parser.add_argument("--json-out")
    parser.add_argument("--timeout", type=int, default=600)
    parser.add_argument("--max-memory", type=int, default=6144, help="MB of address space per case")
    args = parser.parse_args()
    binary = os.path.join(args.build, "bench_page_bench")

    print("%-12s %10s %9s %10s %10s %9s %9s %8s %9s" % (
        "shape", "bytes", "wall ms", "CPU ns/B", "net ns/B", "peak MB", "net B/B", "saved/in", "floor ms"))
    results, failed = [], []
    for name in args.shapes.split(","):
        shape = SHAPES.index(name)
        net_time, net_peak, saved = [], [], []
        faults = []
        for size in (s for s in SIZES if s <= args.max_bytes):
            try:
                case = run_case(binary, shape, size, timeout=args.timeout, max_memory=args.max_memory << 20)
            except CaseFailed as e:
                print("%-12s %10d %s" % (name, size, e), flush=True)
                faults.append("%d bytes: %s" % (size, e))
                break
            size_in = case["input_bytes"]
            net_time.append(case["net_cpu_ns_per_byte"])
            net_peak.append(case["net_peak_bytes_per_byte"])
            saved.append(case["saved_bytes"] / size_in)
            results.append(dict(shape=name, **case))
            print("%-12s %10d %9.1f %10.0f %10.0f %9.1f %9.1f %8.2f %9.2f" % (
                name, size_in, case["real_time"], case["cpu_ns_per_byte"], net_time[-1],
                case["peak_bytes"] / 2**20, net_peak[-1], saved[-1], case["floor_cpu_ms"]), flush=True)
        # Below 100 KB the peak is within the heap's own granularity; its time still counts.
        peaks = [p for p, s in zip(net_peak, SIZES) if s >= 102400]
        if net_time and spread(net_time) > FLAT_WITHIN:
            faults.append("time per byte varies by %.0f %%" % (100 * spread(net_time)))
        if peaks and spread(peaks) > FLAT_WITHIN:
            faults.append("memory per byte varies by %.0f %%" % (100 * spread(peaks)))
        if saved and max(saved) > SAVED_AT_MOST:
            faults.append("a saved page is %.1f times its input" % max(saved))
        print("%-12s %s" % (name, "; ".join(faults) if faults else "flat"))
        if faults:
            failed.append(name)
    print()
    print("%-16s %11s %9s %10s %12s %9s %10s %12s" % (
        "input", "bytes", "CPU ms", "net ms", "CPU ns/B", "peak MB", "net MB", "peak B/B"))
    for name in (n for n in args.refused.split(",") if n):
        kind = REFUSED.index(name)
        faults = []
        for size in REFUSED_SIZES:
            case = run_case(binary, kind, size, "BM_Refused")
            results.append(dict(input=name, **case))
            print("%-16s %11d %9.2f %10.2f %12.6f %9.1f %10.2f %12.8f" % (
                name, size, case["cpu_ms"], case["net_cpu_ms"], case["cpu_ns_per_byte"],
                case["peak_bytes"] / 2**20, case["net_peak_bytes"] / 2**20, case["peak_bytes_per_byte"]), flush=True)
            if case["net_cpu_ms"] > REFUSED_CPU_MS:
                faults.append("%d bytes cost %.1f ms more than 1 KB" % (size, case["net_cpu_ms"]))
            if case["net_peak_bytes"] > REFUSED_PEAK_MB * 2**20:
                faults.append("%d bytes take %.1f MB more than 1 KB" % (size, case["net_peak_bytes"] / 2**20))
        print("%-16s %s" % (name, "; ".join(faults) if faults else "bounded"))
        if faults:
            failed.append(name)
    if args.json_out:
        with open(args.json_out, "w") as f:
            json.dump(results, f, indent=1)
    if failed:
        print("not flat: " + ", ".join(failed))
        sys.exit(1)


if __name__ == "__main__":
    main()
